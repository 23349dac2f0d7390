#ifndef IMAGEFILE_P_H
#define IMAGEFILE_P_H

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZVImageFile
{
// Sequences of a DICOM data set may nest this deep; deeper ones are refused before DCMTK parses.
constexpr int kDicomMaxDepth = 16;

// The bytes of one regular file (after links), mapped read-only. A FIFO, socket, device, folder,
// missing or empty file is refused at once, without blocking and without reading it.
class Bytes
{
public:
    explicit Bytes(const QString& path);
    ~Bytes();
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    bool isValid() const { return m_data != nullptr; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    void* m_mapping = nullptr;
    std::vector<uint8_t> m_copy;
};

enum class Kind { Other, Jpeg, Png, Tiff, Bmp, WebP, Dicom };

// Returns the kind of image file the leading bytes show.
Kind kindOf(const uint8_t* data, size_t size);

// Returns true when OpenCV decodes this kind from memory (the others go through a file name).
bool decodedFromMemory(Kind kind);

// Returns true when the JPEG stream reaches its end-of-image marker; the marker segments are
// walked by their lengths, so entropy-coded data is only scanned when the file does not end
// with the marker (trailing bytes or a cut file).
bool jpegComplete(const uint8_t* data, size_t size);

// Returns true when the PNG chunks, walked by their lengths, reach the IEND chunk.
bool pngComplete(const uint8_t* data, size_t size);

// Returns true when the DICOM file (preamble, "DICM", meta header, data set) is well formed:
// every length stays inside its file, item or sequence, delimiters close what they should,
// the transfer syntax is known and not deflated, and no sequence nests deeper than @p maxDepth.
// The walk keeps its own stack, so no file can make it recurse.
bool dicomWellFormed(const uint8_t* data, size_t size, int maxDepth = kDicomMaxDepth);

// Returns true when the content passes the check of its kind (other kinds always pass).
bool contentAccepted(Kind kind, const uint8_t* data, size_t size);
}

#endif // IMAGEFILE_P_H
