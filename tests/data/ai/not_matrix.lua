-- A matrix file that answers an engine object that is no matrix.
return GET_GLOBAL_OBJECT("g_AIManager")
