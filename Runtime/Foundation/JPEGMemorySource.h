#pragma once
// A libjpeg data source reading from a block of memory. Data cut short decodes with libjpeg's
// premature-end warning and an end-of-image marker supplied in place of the missing bytes.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

// Points the decompressor at size bytes from data. The memory must outlive the decoding.
void SetJPEGMemorySource(j_decompress_ptr cinfo, const void* data, size_t size);
