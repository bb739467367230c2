// JPEG reader and writer through libjpeg, with a memory source of our own.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"
#include "engine/graphics/WrittenFile.h"

namespace {

// Source manager over a block in memory, followed by the two end-of-image
// bytes handed out whenever the block runs dry.
struct JpegMemorySource {
    jpeg_source_mgr pub;
    JOCTET endOfImage[2];
};

// Standard error manager whose error exit jumps back to the caller, with
// the reason of a read that was refused rather than found damaged.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    ImageError refusal;
};

// The library's messages (its errors and its warnings about damaged data)
// are dropped: the reader's result and getLoadError tell the caller, whose
// own message names the file.
void jpegDropMessage(j_common_ptr) {}

void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    // Without backing store, the library ends a read that needs more than
    // its memory budget with this error.
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) err->refusal = ImageError::TooLarge;
    if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY) err->refusal = ImageError::OutOfMemory;
    std::longjmp(err->jump, 1);
}

// Installs the standard error manager with the exit and the message output
// above.
jpeg_error_mgr* useErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegDropMessage;
    err.refusal = ImageError::None;
    return &err.pub;
}

// Progress monitor that refuses a file with more than Image::MAX_JPEG_SCANS
// scans (the library calls it at least once per row of blocks while it
// reads scans). Every scan of a progressive file passes over the whole
// picture and may hold almost nothing, so a small file of thousands of scans
// would keep the decoder busy for seconds; encoders write about ten.
void jpegLimitScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= Image::MAX_JPEG_SCANS) return;
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    err->refusal = ImageError::TooLarge;
    std::longjmp(err->jump, 1);
}

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

// Input that ends early reads as the end-of-image code, so a truncated
// picture decodes as far as its data goes.
boolean jpegFillInputBuffer(j_decompress_ptr cinfo) {
    JpegMemorySource* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    src->endOfImage[0] = 0xFF;
    src->endOfImage[1] = JPEG_EOI;
    src->pub.next_input_byte = src->endOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        jpegFillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void setJpegMemorySource(j_decompress_ptr cinfo, const void* data, unsigned size) {
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    }
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = jpegInitSource;
    src->fill_input_buffer = jpegFillInputBuffer;
    src->skip_input_data = jpegSkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = jpegTermSource;
    src->next_input_byte = static_cast<const JOCTET*>(data);
    src->bytes_in_buffer = size;
}

// What the decode changes lives outside the frame that sets the jump point.
// The input is an open file or a block in memory.
struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    bool created;
    FILE* file;
    const void* data;
    unsigned size;
    unsigned char* row;
    ImageError error;
};

// Rows handed to the library in one call (it returns fewer when it has
// fewer ready).
constexpr JDIMENSION ROWS_PER_READ = 16;

bool decodeJpeg(JpegReadState& st, Image& image) {
    st.cinfo.err = useErrorManager(st.err);
    st.error = ImageError::NotPicture;
    if (setjmp(st.err.jump)) {
        if (st.err.refusal != ImageError::None) st.error = st.err.refusal;
        return false;
    }
    st.created = true;
    jpeg_create_decompress(&st.cinfo);
    // Past this the library would need backing store, which it lacks: the
    // read ends before the memory is taken.
    st.cinfo.mem->max_memory_to_use = long(Image::MAX_JPEG_DECODER_BYTES);
    st.progress.progress_monitor = jpegLimitScans;
    st.cinfo.progress = &st.progress;
    if (st.file) jpeg_stdio_src(&st.cinfo, st.file);
    else setJpegMemorySource(&st.cinfo, st.data, st.size);
    jpeg_read_header(&st.cinfo, TRUE);
    if (st.cinfo.image_width == 0 || st.cinfo.image_height == 0) return false;
    if (!Image::readableSize(st.cinfo.image_width, st.cinfo.image_height)) {
        st.error = ImageError::TooLarge;
        return false;
    }

    // Only grey and RGB output is taken (CMYK and YCCK are refused). Where
    // the library offers it, it writes R, G, B, 255 straight into the
    // Image's rows; otherwise its rows are spread to four bytes here.
    if (st.cinfo.out_color_space != JCS_GRAYSCALE && st.cinfo.out_color_space != JCS_RGB) return false;
#ifdef JCS_ALPHA_EXTENSIONS
    const bool direct = true;
    st.cinfo.out_color_space = JCS_EXT_RGBA;
#else
    const bool direct = false;
#endif
    // Everything is sized and checked before decoding starts.
    jpeg_calc_output_dimensions(&st.cinfo);
    const int components = st.cinfo.output_components;
    if (components != (direct ? 4 : st.cinfo.out_color_space == JCS_GRAYSCALE ? 1 : 3)) return false;
    const JDIMENSION width = st.cinfo.output_width;
    const JDIMENSION height = st.cinfo.output_height;
    st.error = ImageCodec::allocate(image, int(width), int(height));
    if (st.error != ImageError::None) return false;
    st.error = ImageError::OutOfMemory;
    if (!direct) {
        st.row = new (std::nothrow) unsigned char[size_t(width) * size_t(components)];
        if (!st.row) return false;
    }
    st.error = ImageError::NotPicture;

    jpeg_start_decompress(&st.cinfo);
    if (st.cinfo.output_components != components || st.cinfo.output_width != width || st.cinfo.output_height != height)
        return false;
    // Every row of the Image is written: input that ends early decodes as
    // whatever the library makes of the end-of-image code put in its place.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(ImageCodec::pixels(image));
    const size_t rowBytes = size_t(width) * 4u;
    while (st.cinfo.output_scanline < height) {
        const JDIMENSION line = st.cinfo.output_scanline;
        if (direct) {
            JSAMPROW rows[ROWS_PER_READ];
            const JDIMENSION count = std::min(ROWS_PER_READ, height - line);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = pixels + size_t(line + i) * rowBytes;
            if (jpeg_read_scanlines(&st.cinfo, rows, count) == 0) return false;
            continue;
        }
        JSAMPROW rows[1] = {st.row};
        if (jpeg_read_scanlines(&st.cinfo, rows, 1) != 1) return false;
        unsigned char* out = pixels + size_t(line) * rowBytes;
        const unsigned char* in = st.row;
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            if (components == 1) {
                out[0] = out[1] = out[2] = *in++;
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                in += 3;
            }
            out[3] = 255;
        }
    }
    jpeg_finish_decompress(&st.cinfo);
    st.error = ImageError::None;
    return true;
}

// The one decoder behind both entry points; st holds the input.
ImageError readJpeg(Image& image, JpegReadState& st) {
    const bool ok = decodeJpeg(st, image);
    if (st.created) jpeg_destroy_decompress(&st.cinfo);
    delete[] st.row;
    if (!ok) image.free();
    return ok ? ImageError::None : ImageCodec::readFailure(st.error, st.file);
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    bool created;
    FILE* file;
    unsigned char* row;
};

bool encodeJpeg(JpegWriteState& st, const Image& image) {
    st.cinfo.err = useErrorManager(st.err);
    if (setjmp(st.err.jump)) return false;
    st.created = true;
    jpeg_create_compress(&st.cinfo);
    jpeg_stdio_dest(&st.cinfo, st.file);
    st.cinfo.image_width = JDIMENSION(image.getWidth());
    st.cinfo.image_height = JDIMENSION(image.getHeight());
    st.cinfo.input_components = 3;
    st.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&st.cinfo);
    jpeg_set_quality(&st.cinfo, 100, TRUE);
    jpeg_start_compress(&st.cinfo, TRUE);
    const size_t width = size_t(image.getWidth());
    st.row = new (std::nothrow) unsigned char[width * 3u];
    if (!st.row) return false;
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image.getPixels());
    for (int y = 0; y < image.getHeight(); ++y) {
        const unsigned char* in = pixels + size_t(y) * width * 4u;
        unsigned char* out = st.row;
        for (size_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        JSAMPROW rows[1] = {st.row};
        jpeg_write_scanlines(&st.cinfo, rows, 1);
    }
    jpeg_finish_compress(&st.cinfo);
    return true;
}

}  // namespace

bool Image::loadJpegFile(const char* path) {
    free();
    JpegReadState* st = new (std::nothrow) JpegReadState();
    if (!st) {
        loadError = ImageError::OutOfMemory;
        return false;
    }
    uint64_t size = 0;
    loadError = ImageCodec::openFile(path, &st->file, &size);
    if (loadError == ImageError::None) {
        loadError = readJpeg(*this, *st);
        std::fclose(st->file);
    }
    delete st;
    return loadError == ImageError::None;
}

bool Image::loadJpegMemory(const void* data, unsigned size) {
    free();
    if (!data) {
        loadError = ImageError::NotPicture;
        return false;
    }
    JpegReadState* st = new (std::nothrow) JpegReadState();
    if (!st) {
        loadError = ImageError::OutOfMemory;
        return false;
    }
    st->data = data;
    st->size = size;
    loadError = readJpeg(*this, *st);
    delete st;
    return loadError == ImageError::None;
}

bool ImageCodec::saveJpeg(const Image& image, const char* path) {
    JpegWriteState* st = new (std::nothrow) JpegWriteState();
    if (!st) return false;
    st->file = std::fopen(path, "wb");
    if (!st->file) {
        delete st;
        return false;
    }
    bool ok = encodeJpeg(*st, image);
    if (st->created) jpeg_destroy_compress(&st->cinfo);
    delete[] st->row;
    if (!closeWrittenFile(st->file)) ok = false;
    delete st;
    if (!ok) discardWrittenFile(path);
    return ok;
}
