-- A matrix file that does not compile.
local m = = 1
