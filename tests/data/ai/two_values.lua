-- A matrix file that answers two values.
return 1, 2
