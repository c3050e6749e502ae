// Glue between the data sources and sinks of the library and the JPEG and TIFF libraries.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>

#include "image/PicInput.h"
#include "image/PicOutput.h"

// JPEG error manager whose error exit formats the message and jumps back to the caller's
// setjmp point; the caller then throws (exceptions never cross the library).
struct PicJpegErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 2];
};
// Installs the standard error manager with the error exit replaced.
jpeg_error_mgr* PicJpegInitErrorMgr(PicJpegErrorMgr& mgr);

// Hands the decompressor a block of memory; fill-input at the end of the data warns and
// supplies an end-of-image marker. The progress object (or none) is told the fraction done.
void PicJpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size, PicProgressNotify* progress);
// Makes a data sink the compressor's destination.
void PicJpegSinkDestination(j_compress_ptr cinfo, PicOutput* sink);

// Opens a TIFF over memory: read-only when sizeVar is null, else for writing with the
// size kept in *sizeVar. Errors and warnings of libtiff go to the handlers of the options.
TIFF* PicTiffMemoryOpen(uint8_t* data, uint32_t size, uint32_t* sizeVar, TIFFOpenOptions* options);
