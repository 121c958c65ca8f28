-- A matrix file that answers a number.
return 7
