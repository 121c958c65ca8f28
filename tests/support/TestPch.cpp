// The precompiled test headers need one source to be built from.
