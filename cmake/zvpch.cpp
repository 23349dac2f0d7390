// Holds the precompiled headers of cmake/zvpch.h for the libraries and plug-ins.
