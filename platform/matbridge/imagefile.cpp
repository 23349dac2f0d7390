#include "imagefile_p.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZVImageFile
{
namespace
{

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool startsWith(const uint8_t* data, size_t size, const char* magic, size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// Returns the position of the next marker code at or after @p from, skipping fill bytes and, in
// entropy-coded data, stuffed zeros and restart markers; @p size when there is none.
size_t nextJpegMarker(const uint8_t* data, size_t size, size_t from, bool entropyCoded)
{
    size_t p = from;
    while (p < size) {
        const void* ff = std::memchr(data + p, 0xFF, size - p);
        if (!ff)
            return size;
        size_t q = size_t(static_cast<const uint8_t*>(ff) - data) + 1;
        while (q < size && data[q] == 0xFF)
            ++q;
        if (q >= size)
            return size;
        const uint8_t code = data[q];
        if (code == 0x00 || (entropyCoded && code >= 0xD0 && code <= 0xD7)) {
            p = q + 1;
            continue;
        }
        return q;
    }
    return size;
}

} // namespace

Bytes::Bytes(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(path);
    // stat follows links and never blocks, so a FIFO, socket, device or folder is never opened.
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // The name may have been replaced since: O_NONBLOCK keeps a FIFO from blocking the open, and
    // fstat decides on what was really opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return;
    }
    const size_t size = size_t(info.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
        m_mapping = mapping;
        m_data = static_cast<const uint8_t*>(mapping);
        m_size = size;
    } else {
        // Some file systems cannot map; their files are read instead.
        try {
            m_copy.resize(size);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            return;
        }
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, m_copy.data() + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        if (done > 0) {
            m_data = m_copy.data();
            m_size = done;
        }
    }
    ::close(fd);
}

Bytes::~Bytes()
{
    if (m_mapping)
        ::munmap(m_mapping, m_size);
}

Kind kindOf(const uint8_t* data, size_t size)
{
    // The DICOM magic follows a free preamble, which may itself look like another format.
    if (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0)
        return Kind::Dicom;
    if (startsWith(data, size, "\xFF\xD8\xFF", 3))
        return Kind::Jpeg;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return Kind::Png;
    if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4) || startsWith(data, size, "II+\0", 4)
        || startsWith(data, size, "MM\0+", 4))
        return Kind::Tiff;
    if (startsWith(data, size, "BM", 2))
        return Kind::Bmp;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return Kind::WebP;
    return Kind::Other;
}

bool decodedFromMemory(Kind kind)
{
    return kind == Kind::Jpeg || kind == Kind::Png || kind == Kind::Tiff || kind == Kind::Bmp || kind == Kind::WebP;
}

bool jpegComplete(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Entropy-coded data never holds a marker other than restarts, so a file whose last bytes
    // are the end-of-image marker ends where its stream does.
    const bool endsWithEoi = data[size - 2] == 0xFF && data[size - 1] == 0xD9;
    size_t p = 2;
    bool entropyCoded = false;
    bool scanned = false;
    for (;;) {
        if (entropyCoded && endsWithEoi)
            return true;
        const size_t m = nextJpegMarker(data, size, p, entropyCoded);
        if (m >= size)
            return false;
        const uint8_t code = data[m];
        p = m + 1;
        if (code == 0xD9)
            return scanned;
        if (code == 0xD8)
            return false;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (size - p < 2)
            return false;
        const size_t length = be16(data + p);
        if (length < 2 || size - p < length)
            return false;
        p += length;
        entropyCoded = code == 0xDA;
        scanned = scanned || entropyCoded;
    }
}

bool pngComplete(const uint8_t* data, size_t size)
{
    if (!startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return false;
    size_t p = 8;
    while (size - p >= 12) {
        const uint32_t length = be32(data + p);
        if (length > 0x7FFFFFFFu || size - p - 12 < length)
            return false;
        if (std::memcmp(data + p + 4, "IEND", 4) == 0)
            return true;
        p += 12 + size_t(length);
    }
    return false;
}

bool contentAccepted(Kind kind, const uint8_t* data, size_t size)
{
    switch (kind) {
    case Kind::Jpeg:
        return jpegComplete(data, size);
    case Kind::Png:
        return pngComplete(data, size);
    case Kind::Dicom:
        return dicomWellFormed(data, size);
    default:
        return true;
    }
}

} // namespace ZVImageFile
