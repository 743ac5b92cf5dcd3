// Stand-ins for libpng and libjpeg in the Windows build.
//
// Debian's JUCE calls the system's libpng and libjpeg for its PNG and JPEG
// image formats, and there is no Windows build of either to link. VESK draws
// its whole interface and loads no image files, so these stand-ins keep the
// framework's image code linkable and make every PNG or JPEG decode (and
// encode) fail the way the real libraries report a failure: JUCE then returns
// an empty Image, or false from writeImageToStream, and carries on.
//
// Only the entry points the framework uses are provided. Each is defined with
// the exact prototype of the library header it replaces, so a signature that
// drifts from the header fails to compile.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C"
{
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>
}

//==============================================================================
// libpng: creating a read or write struct fails, as it does when libpng runs
// out of memory; callers check for that before touching anything else. The
// remaining functions are only reachable with a struct, so they do nothing.

extern "C"
{

png_structp PNGAPI png_create_read_struct (png_const_charp, png_voidp, png_error_ptr, png_error_ptr)
{
    return nullptr;
}

png_structp PNGAPI png_create_write_struct (png_const_charp, png_voidp, png_error_ptr, png_error_ptr)
{
    return nullptr;
}

png_infop PNGAPI png_create_info_struct (png_const_structrp)
{
    return nullptr;
}

void PNGAPI png_destroy_read_struct (png_structpp pngPtr, png_infopp infoPtr, png_infopp endInfoPtr)
{
    if (pngPtr != nullptr)     *pngPtr = nullptr;
    if (infoPtr != nullptr)    *infoPtr = nullptr;
    if (endInfoPtr != nullptr) *endInfoPtr = nullptr;
}

void PNGAPI png_destroy_write_struct (png_structpp pngPtr, png_infopp infoPtr)
{
    if (pngPtr != nullptr)  *pngPtr = nullptr;
    if (infoPtr != nullptr) *infoPtr = nullptr;
}

jmp_buf* PNGAPI png_set_longjmp_fn (png_structrp, png_longjmp_ptr, size_t)
{
    return nullptr;
}

void PNGAPI png_set_error_fn (png_structrp, png_voidp, png_error_ptr, png_error_ptr) {}
void PNGAPI png_set_read_fn (png_structrp, png_voidp, png_rw_ptr) {}
void PNGAPI png_set_write_fn (png_structrp, png_voidp, png_rw_ptr, png_flush_ptr) {}
png_voidp PNGAPI png_get_io_ptr (png_const_structrp) { return nullptr; }

void PNGAPI png_read_info (png_structrp, png_inforp) {}
void PNGAPI png_read_image (png_structrp, png_bytepp) {}
void PNGAPI png_read_end (png_structrp, png_inforp) {}

png_uint_32 PNGAPI png_get_IHDR (png_const_structrp, png_const_inforp, png_uint_32*, png_uint_32*,
                                 int*, int*, int*, int*, int*)
{
    return 0;
}

png_uint_32 PNGAPI png_get_tRNS (png_const_structrp, png_inforp, png_bytep*, int*, png_color_16p*)
{
    return 0;
}

png_uint_32 PNGAPI png_get_valid (png_const_structrp, png_const_inforp, png_uint_32)
{
    return 0;
}

void PNGAPI png_set_strip_16 (png_structrp) {}
void PNGAPI png_set_expand (png_structrp) {}
void PNGAPI png_set_gray_to_rgb (png_structrp) {}
void PNGAPI png_set_add_alpha (png_structrp, png_uint_32, int) {}
void PNGAPI png_set_packing (png_structrp) {}
void PNGAPI png_set_shift (png_structrp, png_const_color_8p) {}

void PNGAPI png_set_IHDR (png_const_structrp, png_inforp, png_uint_32, png_uint_32, int, int, int, int, int) {}
void PNGAPI png_set_sBIT (png_const_structrp, png_inforp, png_const_color_8p) {}
void PNGAPI png_write_info (png_structrp, png_const_inforp) {}
void PNGAPI png_write_rows (png_structrp, png_bytepp, png_uint_32) {}
void PNGAPI png_write_end (png_structrp, png_inforp) {}

} // extern "C"

//==============================================================================
// libjpeg: creating a (de)compressor works and gives it a small memory pool,
// because callers allocate their source manager and row buffers from it
// before they start. Every step that would read or write image data reports
// "feature not compiled in" through the caller's error manager and returns
// the library's failure value; destroying the object frees the pool.

namespace
{
struct PoolBlock
{
    PoolBlock* next;
    std::max_align_t data[1];
};

struct StubMemoryManager
{
    jpeg_memory_mgr pub; // first, so the library's pointer is ours too
    PoolBlock* blocks;
};

StubMemoryManager* stubMemory (j_common_ptr cinfo)
{
    return reinterpret_cast<StubMemoryManager*> (cinfo->mem);
}

void reportUnsupported (j_common_ptr cinfo)
{
    // A real error_exit never returns; JUCE's only raises a flag and returns,
    // so every caller below still returns the failure value afterwards.
    if (cinfo->err != nullptr)
    {
        cinfo->err->msg_code = JERR_NOT_COMPILED;

        if (cinfo->err->error_exit != nullptr)
            cinfo->err->error_exit (cinfo);
    }
}

void* allocFromPool (j_common_ptr cinfo, int, size_t size)
{
    auto* block = static_cast<PoolBlock*> (std::malloc (offsetof (PoolBlock, data) + size));

    if (block == nullptr)
    {
        if (cinfo->err != nullptr)
            cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        return nullptr;
    }

    block->next = stubMemory (cinfo)->blocks;
    stubMemory (cinfo)->blocks = block;
    return block->data;
}

JSAMPARRAY allocSampleArray (j_common_ptr cinfo, int pool, JDIMENSION samplesPerRow, JDIMENSION numRows)
{
    const size_t rowBytes = (size_t) samplesPerRow * sizeof (JSAMPLE);
    const size_t pointerBytes = (size_t) numRows * sizeof (JSAMPROW);
    auto* memory = static_cast<unsigned char*> (allocFromPool (cinfo, pool, pointerBytes + rowBytes * numRows));

    if (memory == nullptr)
        return nullptr;

    auto rows = reinterpret_cast<JSAMPARRAY> (memory);

    for (JDIMENSION i = 0; i < numRows; ++i)
        rows[i] = reinterpret_cast<JSAMPROW> (memory + pointerBytes + rowBytes * i);

    return rows;
}

JBLOCKARRAY allocBlockArray (j_common_ptr cinfo, int, JDIMENSION, JDIMENSION)
{
    reportUnsupported (cinfo);
    return nullptr;
}

jvirt_sarray_ptr requestVirtualSampleArray (j_common_ptr cinfo, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION)
{
    reportUnsupported (cinfo);
    return nullptr;
}

jvirt_barray_ptr requestVirtualBlockArray (j_common_ptr cinfo, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION)
{
    reportUnsupported (cinfo);
    return nullptr;
}

void realizeVirtualArrays (j_common_ptr) {}

JSAMPARRAY accessVirtualSampleArray (j_common_ptr cinfo, jvirt_sarray_ptr, JDIMENSION, JDIMENSION, boolean)
{
    reportUnsupported (cinfo);
    return nullptr;
}

JBLOCKARRAY accessVirtualBlockArray (j_common_ptr cinfo, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean)
{
    reportUnsupported (cinfo);
    return nullptr;
}

// Blocks are only given back when the whole object goes.
void freePool (j_common_ptr, int) {}

void destroyPool (j_common_ptr cinfo)
{
    auto* memory = stubMemory (cinfo);

    if (memory == nullptr)
        return;

    for (auto* block = memory->blocks; block != nullptr;)
    {
        auto* next = block->next;
        std::free (block);
        block = next;
    }

    std::free (memory);
    cinfo->mem = nullptr;
}

// Mirrors the real constructor: the caller's error manager and client data
// survive, everything else starts at zero.
template <typename Struct>
void createObject (Struct* cinfo, size_t structSize, bool isDecompressor)
{
    auto* err = cinfo->err;
    auto* clientData = cinfo->client_data;
    std::memset (cinfo, 0, structSize < sizeof (Struct) ? structSize : sizeof (Struct));
    cinfo->err = err;
    cinfo->client_data = clientData;
    cinfo->is_decompressor = isDecompressor ? TRUE : FALSE;

    auto* memory = static_cast<StubMemoryManager*> (std::calloc (1, sizeof (StubMemoryManager)));

    if (memory == nullptr)
    {
        reportUnsupported (reinterpret_cast<j_common_ptr> (cinfo));
        return;
    }

    memory->pub.alloc_small = allocFromPool;
    memory->pub.alloc_large = allocFromPool;
    memory->pub.alloc_sarray = allocSampleArray;
    memory->pub.alloc_barray = allocBlockArray;
    memory->pub.request_virt_sarray = requestVirtualSampleArray;
    memory->pub.request_virt_barray = requestVirtualBlockArray;
    memory->pub.realize_virt_arrays = realizeVirtualArrays;
    memory->pub.access_virt_sarray = accessVirtualSampleArray;
    memory->pub.access_virt_barray = accessVirtualBlockArray;
    memory->pub.free_pool = freePool;
    memory->pub.self_destruct = destroyPool;
    cinfo->mem = &memory->pub;
}

template <typename Struct>
void fail (Struct* cinfo)
{
    reportUnsupported (reinterpret_cast<j_common_ptr> (cinfo));
}
} // namespace

extern "C"
{

void jpeg_CreateDecompress (j_decompress_ptr cinfo, int, size_t structsize)
{
    createObject (cinfo, structsize, true);
}

void jpeg_CreateCompress (j_compress_ptr cinfo, int, size_t structsize)
{
    createObject (cinfo, structsize, false);
}

void jpeg_destroy_decompress (j_decompress_ptr cinfo)
{
    destroyPool (reinterpret_cast<j_common_ptr> (cinfo));
}

void jpeg_destroy_compress (j_compress_ptr cinfo)
{
    destroyPool (reinterpret_cast<j_common_ptr> (cinfo));
}

int jpeg_read_header (j_decompress_ptr cinfo, boolean)
{
    fail (cinfo);
    return JPEG_SUSPENDED;
}

void jpeg_calc_output_dimensions (j_decompress_ptr cinfo)
{
    fail (cinfo);
}

boolean jpeg_start_decompress (j_decompress_ptr cinfo)
{
    fail (cinfo);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines (j_decompress_ptr cinfo, JSAMPARRAY, JDIMENSION)
{
    fail (cinfo);
    return 0;
}

boolean jpeg_finish_decompress (j_decompress_ptr cinfo)
{
    fail (cinfo);
    return FALSE;
}

boolean jpeg_resync_to_restart (j_decompress_ptr cinfo, int)
{
    fail (cinfo);
    return FALSE;
}

void jpeg_set_defaults (j_compress_ptr) {}
void jpeg_set_quality (j_compress_ptr, int, boolean) {}

void jpeg_start_compress (j_compress_ptr cinfo, boolean)
{
    fail (cinfo);
}

JDIMENSION jpeg_write_scanlines (j_compress_ptr cinfo, JSAMPARRAY, JDIMENSION)
{
    // Callers loop until next_scanline reaches the image height; jump there so
    // that a failed encode ends instead of spinning.
    cinfo->next_scanline = cinfo->image_height;
    fail (cinfo);
    return 0;
}

void jpeg_finish_compress (j_compress_ptr cinfo)
{
    fail (cinfo);
}

} // extern "C"
