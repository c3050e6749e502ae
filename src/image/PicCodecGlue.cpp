// Connects the library's data sources and sinks to libjpeg (error exit, progress limit, memory
// source and sink destination) and to libtiff (read, write and seek calls, mapped memory).
#include "image/PicCodecGlue.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

// Lets libjpeg and libtiff work on memory blocks and sinks through their callback tables. A
// libjpeg error formats its text into the manager and jumps to the caller's setjmp point, so that
// point must be armed before any call that can fail, and the jump runs no destructors. Compressed
// output collects in a fixed buffer that goes to the sink when full and once more at the end. For
// TIFF, a heap handle carries buffer, position and size through the callbacks and is deleted by
// the close call.
void ErrorExit(j_common_ptr cinfo) {
    PicJpegErrorMgr* mgr = reinterpret_cast<PicJpegErrorMgr*>(cinfo->err);
    mgr->message[0] = 0;
    (*cinfo->err->format_message)(cinfo, mgr->message);
    std::strcat(mgr->message, "\n");
    longjmp(mgr->jump, 1);
}

// pub has to stay the first member, because libjpeg keeps only a pointer to it and ProgressMonitor
// casts that back to the whole struct.
struct ProgressMgr {
    jpeg_progress_mgr pub;
    PicProgressNotify* notify;
};

// Scans beyond this number mark a hostile progressive file (each scan costs a full pass).
constexpr int kMaxScans = 1000;

void ProgressMonitor(j_common_ptr cinfo) {
    ProgressMgr* p = reinterpret_cast<ProgressMgr*>(cinfo->progress);
    if (cinfo->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            // JERR_BAD_SCAN_SCRIPT reads as "Invalid scan script at entry %d".
            cinfo->err->msg_code = JERR_BAD_SCAN_SCRIPT;
            // The scan number fills the %d of the message; error_exit does not return.
            cinfo->err->msg_parm.i[0] = d->input_scan_number;
            (*cinfo->err->error_exit)(cinfo);
        }
    }
    // Both limits are divisors, so nothing is reported until they are set. Halfway through the
    // second of two passes gives (0.5 + 1) / 2 = 0.75.
    if (p->notify && p->pub.pass_limit > 0 && p->pub.total_passes > 0) {
        double fraction = (static_cast<double>(p->pub.pass_counter) / static_cast<double>(p->pub.pass_limit) +
                           p->pub.completed_passes) /
                          p->pub.total_passes;
        p->notify->OnProgress(fraction);
    }
}

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// All the data was in the buffer from the start, so being asked for more means it ended early. The
// marker lets the decoder finish with what it has instead of failing.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kFakeEoi;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long numBytes) {
    if (numBytes <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip that reaches or passes the end cannot be met from the block, so it goes straight to
    // the end-of-image marker.
    if (static_cast<size_t>(numBytes) >= src->bytes_in_buffer) {
        (*src->fill_input_buffer)(cinfo);
        return;
    }
    src->next_input_byte += numBytes;
    src->bytes_in_buffer -= static_cast<size_t>(numBytes);
}

constexpr size_t kOutputBufferSize = 8192;

// As with the progress struct, pub comes first so that cinfo->dest can be cast back to this type.
struct SinkDestination {
    jpeg_destination_mgr pub;
    PicOutput* sink;
    JOCTET* buffer;
};

void WriteToSink(j_compress_ptr cinfo, const JOCTET* data, size_t count) {
    SinkDestination* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    bool failed = false;
    try {
        dest->sink->Write(static_cast<uint32_t>(count), data);
    } catch (...) {
        failed = true;
    }
    // Raised outside the catch block because ERREXIT leaves by longjmp, which must not jump out of
    // an active handler. The C++ exception itself never passes through libjpeg's frames.
    if (failed) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void InitDestination(j_compress_ptr cinfo) {
    SinkDestination* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kOutputBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    SinkDestination* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    // libjpeg's contract is that the whole buffer is written here, whatever free_in_buffer says at
    // that moment.
    WriteToSink(cinfo, dest->buffer, kOutputBufferSize);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    SinkDestination* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    // With 8000 bytes still free, 8192 - 8000 = 192 bytes remain to be written.
    size_t count = kOutputBufferSize - dest->pub.free_in_buffer;
    if (count) WriteToSink(cinfo, dest->buffer, count);
}

}  // namespace

jpeg_error_mgr* PicJpegInitErrorMgr(PicJpegErrorMgr& mgr) {
    jpeg_error_mgr* err = jpeg_std_error(&mgr.pub);
    err->error_exit = ErrorExit;
    mgr.message[0] = 0;
    return err;
}

// The data is not copied and must outlive the decompression. Both structs are allocated from the
// permanent pool only once, so one decompressor can take several pictures in turn. Any progress
// manager already present must be the one made here, since it is cast to ProgressMgr.
void PicJpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size, PicProgressNotify* progress) {
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                              JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    }
    if (!cinfo->progress) {
        ProgressMgr* p = static_cast<ProgressMgr*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(ProgressMgr)));
        std::memset(p, 0, sizeof *p);
        p->pub.progress_monitor = ProgressMonitor;
        cinfo->progress = &p->pub;
    }
    reinterpret_cast<ProgressMgr*>(cinfo->progress)->notify = progress;
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = InitSource;
    src->fill_input_buffer = FillInputBuffer;
    src->skip_input_data = SkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = TermSource;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
}

void PicJpegSinkDestination(j_compress_ptr cinfo, PicOutput* sink) {
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SinkDestination)));
    }
    SinkDestination* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->sink = sink;
}

// ---------------------------------------------------------------------------------------------
// TIFF

namespace {

// size is the fixed capacity of the buffer, while *sizeVar is the length of the file so far; when
// reading, sizeVar points at privateSize and both are equal.
struct TiffMemHandle {
    uint8_t* data;
    uint64_t position;
    uint32_t size;
    uint32_t privateSize;
    uint32_t* sizeVar;
    bool writing;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t count) {
    TiffMemHandle* m = static_cast<TiffMemHandle*>(h);
    if (m->writing || count <= 0) return 0;
    // A seek may have put the position behind the end; then nothing is left, and the unsigned
    // subtraction must not wrap.
    uint64_t left = m->position < m->size ? m->size - m->position : 0;
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), left);
    if (n) std::memcpy(buf, m->data + m->position, static_cast<size_t>(n));
    m->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t count) {
    TiffMemHandle* m = static_cast<TiffMemHandle*>(h);
    if (count <= 0) return 0;
    uint64_t left = m->position < m->size ? m->size - m->position : 0;
    // The buffer does not grow: a write that does not fit is cut short, and the smaller count
    // tells libtiff.
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), left);
    if (n) std::memcpy(m->data + m->position, buf, static_cast<size_t>(n));
    m->position += n;
    if (m->writing && m->position > *m->sizeVar) *m->sizeVar = static_cast<uint32_t>(m->position);
    return static_cast<tmsize_t>(n);
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    TiffMemHandle* m = static_cast<TiffMemHandle*>(h);
    uint64_t base = whence == SEEK_CUR ? m->position : (whence == SEEK_END ? *m->sizeVar : 0);
    // libtiff passes backward moves as a wrapped unsigned offset. From base 100 an offset of -40
    // gives 60, and -101 is refused, as is a target above 32 bits.
    int64_t off = static_cast<int64_t>(offset);
    if ((off < 0 && static_cast<uint64_t>(-off) > base) || base + static_cast<uint64_t>(off) > 0xFFFFFFFFull)
        return static_cast<toff_t>(-1);
    m->position = base + static_cast<uint64_t>(off);
    if (m->writing && m->position > *m->sizeVar) *m->sizeVar = static_cast<uint32_t>(std::min<uint64_t>(m->position, m->size));
    return m->position;
}

int TiffClose(thandle_t h) {
    delete static_cast<TiffMemHandle*>(h);
    return 0;
}

toff_t TiffSize(thandle_t h) { return *static_cast<TiffMemHandle*>(h)->sizeVar; }

// Read-only pictures are handed to libtiff as mapped memory: its unmapped path fails on
// tiled pictures (it reports a wrong tile byte count), and mapping saves a copy.
int TiffMap(thandle_t h, void** base, toff_t* size) {
    TiffMemHandle* m = static_cast<TiffMemHandle*>(h);
    // Returning 0 makes libtiff fall back on the read and seek calls.
    if (m->writing) return 0;
    *base = m->data;
    *size = m->size;
    return 1;
}

// Nothing to undo, as the mapping is the caller's own buffer.
void TiffUnmap(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* PicTiffMemoryOpen(uint8_t* data, uint32_t size, uint32_t* sizeVar, TIFFOpenOptions* options) {
    TiffMemHandle* h = new (std::nothrow) TiffMemHandle{data, 0, size, size, sizeVar, sizeVar != nullptr};
    if (!h) return nullptr;
    // Points into the handle itself, so TiffSize and TiffSeek need no separate case for reading.
    if (!sizeVar) h->sizeVar = &h->privateSize;
    else *sizeVar = 0;
    TIFF* tif = TIFFClientOpenExt("MemSource", sizeVar ? "w" : "r", h, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                  TiffSize, TiffMap, TiffUnmap, options);
    // A failed open does not call the close procedure.
    if (!tif) delete h;
    return tif;
}
