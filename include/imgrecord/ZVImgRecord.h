#ifndef ZVIMGRECORD_H
#define ZVIMGRECORD_H

#include <cstddef>
#include <cstdint>

// The camera side's image record: 1024 bytes exchanged by pointer with the host and the
// converter. Only the named fields are interpreted; every other byte is the producer's and is
// copied whole.
// Every named field lies on its natural alignment, so no packing is needed.
struct _tagZVIMG
{
    uint8_t  ucReserved0[12];
    uint16_t usWidth;           // width in pixels
    uint16_t usHeight;          // height in pixels
    uint32_t uiLineBytes;       // bytes per image line
    uint8_t  ucFormat;          // pixel-format code; 0 for the 8-bit three-channel records written here
    uint8_t  ucReserved1;
    uint8_t  ucChannels;        // 1 or 3
    uint8_t  ucBytesPerSample;  // 1 or 2 (16-bit samples low byte first)
    uint8_t  ucReserved2[8];
    uint32_t uiDataSize;        // bytes of pixel data
    uint8_t  ucReserved3[12];
    uint8_t* pData;             // first pixel byte
    uint8_t  ucReserved4[968];
};

static_assert(sizeof(void*) == 8, "the image record holds a 64-bit pixel pointer");
static_assert(sizeof(_tagZVIMG) == 1024, "the image record is 1024 bytes");
static_assert(offsetof(_tagZVIMG, usWidth) == 12, "usWidth at byte 12");
static_assert(offsetof(_tagZVIMG, usHeight) == 14, "usHeight at byte 14");
static_assert(offsetof(_tagZVIMG, uiLineBytes) == 16, "uiLineBytes at byte 16");
static_assert(offsetof(_tagZVIMG, ucFormat) == 20, "ucFormat at byte 20");
static_assert(offsetof(_tagZVIMG, ucChannels) == 22, "ucChannels at byte 22");
static_assert(offsetof(_tagZVIMG, ucBytesPerSample) == 23, "ucBytesPerSample at byte 23");
static_assert(offsetof(_tagZVIMG, uiDataSize) == 32, "uiDataSize at byte 32");
static_assert(offsetof(_tagZVIMG, pData) == 48, "pData at byte 48");

// Returns true when @p img describes a pixel buffer that holds all its lines: a width and height
// above 0, 1, 3 or 4 channels of 1 or 2 bytes, lines at least as long as their pixels, 16-bit
// samples on even addresses (OpenCV refuses an odd line step, and an odd first pixel would make
// every sample an unaligned read) and a data size (0: not stated) that covers the last line.
inline bool ZVImgRecordIsUsable(const _tagZVIMG* img)
{
    if (!img || !img->pData || img->usWidth == 0 || img->usHeight == 0)
        return false;
    if (img->ucChannels != 1 && img->ucChannels != 3 && img->ucChannels != 4)
        return false;
    if (img->ucBytesPerSample != 1 && img->ucBytesPerSample != 2)
        return false;
    const uint64_t row = uint64_t(img->usWidth) * img->ucChannels * img->ucBytesPerSample;
    if (img->uiLineBytes < row)
        return false;
    if (img->ucBytesPerSample == 2
        && (img->uiLineBytes % 2 != 0 || reinterpret_cast<uintptr_t>(img->pData) % 2 != 0))
        return false;
    const uint64_t needed = uint64_t(img->uiLineBytes) * (img->usHeight - 1u) + row;
    return img->uiDataSize == 0 || img->uiDataSize >= needed;
}

#endif // ZVIMGRECORD_H
