// The fuzz targets precompile their common headers with this object's flags.
