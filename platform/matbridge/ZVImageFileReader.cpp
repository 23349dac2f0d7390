#include "ZVImageFileReader.h"
#include "imagefile_p.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <tiffio.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <future>
#include <mutex>
#include <new>
#include <vector>

using ZVImageFile::Failure;
using ZVImageFile::Kind;

namespace
{

// DCMTK's own reading of what the data set states of its pixels, checked by the same rule as the
// walk's reading before DCMTK was given the file: the two could differ in what they take for a
// value, and DicomImage would allocate the declared size.
Failure storedPixelFailure(DcmDataset* data)
{
    if (!data)
        return Failure::ReadDamaged;
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 bits = 0;
    Uint16 samples = 1;
    Sint32 frames = 1;
    data->findAndGetUint16(DCM_Rows, rows);
    data->findAndGetUint16(DCM_Columns, columns);
    data->findAndGetUint16(DCM_BitsAllocated, bits);
    data->findAndGetUint16(DCM_SamplesPerPixel, samples);
    data->findAndGetSint32(DCM_NumberOfFrames, frames);
    OFString photometric;
    data->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    ZVImageFile::DicomPixels pixels;
    pixels.ybr422 = photometric == "YBR_FULL_422" || photometric == "YBR_PARTIAL_422";
    pixels.photometricSamples = ZVImageFile::dicomPhotometricSamples(photometric.c_str());
    pixels.rows = rows;
    pixels.columns = columns;
    pixels.bitsAllocated = bits;
    pixels.samples = samples;
    pixels.frames = frames > 0 ? uint64_t(frames) : 1;
    DcmElement* element = nullptr;
    if (data->findAndGetElement(DCM_PixelData, element).good() && element) {
        const Uint32 length = element->getLength();
        pixels.havePixelData = true;
        pixels.encapsulated = DcmXfer(data->getOriginalXfer()).isEncapsulated() || length == DCM_UndefinedLength;
        pixels.pixelLength = length == DCM_UndefinedLength ? 0 : length;
    }
    return ZVImageFile::dicomPixelFailure(pixels);
}

// A TIFF of more bytes than this has its deflate-coded strips checked aside while it decodes; a
// smaller one before (a thread would cost more than the check).
constexpr size_t kDeflateAside = size_t(256) << 10;

// Errors libtiff reported on this thread: a strip or tile that decodes short (its data ends
// early, or is corrupt) is reported only so, and OpenCV leaves its rows black.
thread_local unsigned t_tiffErrors = 0;
// OpenCV's handler, called after the count; atomic, as libtiff may call the counting handler on
// a thread that never passed through countTiffErrors().
std::atomic<TIFFErrorHandler> s_nextTiffErrorHandler{nullptr};

void countTiffError(const char* module, const char* format, va_list args)
{
    ++t_tiffErrors;
    if (const TIFFErrorHandler next = s_nextTiffErrorHandler.load())
        next(module, format, args);
}

// libtiff's error handler is one for the process, and OpenCV sets its own with its first TIFF
// decode: a decode of an empty directory comes first, then the counting handler goes before it.
void countTiffErrors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const uint8_t kEmpty[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        try {
            cv::imdecode(cv::Mat(1, int(sizeof kEmpty), CV_8UC1, const_cast<uint8_t*>(kEmpty)), cv::IMREAD_UNCHANGED);
        } catch (const cv::Exception&) {
        }
        // OpenCV's handler is known before the counting one can be called.
        const TIFFErrorHandler openCvHandler = TIFFSetErrorHandler(nullptr);
        s_nextTiffErrorHandler.store(openCvHandler);
        TIFFSetErrorHandler(countTiffError);
    });
}

// Brings an image as DCMTK gives it (8 or 16 bits, 1 or 3 channels) to the type that cv::imread
// gives for @p flags.
cv::Mat withReadFlags(const cv::Mat& image, int flags)
{
    if (flags == cv::IMREAD_UNCHANGED)
        return image;
    const int depth = (flags & cv::IMREAD_ANYDEPTH) ? image.depth() : CV_8U;
    const bool colour = (flags & cv::IMREAD_COLOR) || ((flags & cv::IMREAD_ANYCOLOR) && image.channels() > 1);
    cv::Mat out;
    ZVImageConvert::ConvertColorMode(image, out, CV_MAKETYPE(depth, colour ? 3 : 1));
    return out;
}

} // namespace

namespace ZVImageFile
{

Failure decodeDicom(const uint8_t* data, size_t size, cv::Mat& out)
{
    out.release();
    // DCMTK would copy every frame into its pixel element, and only the first is shown: it is
    // given the data set up to the end of the first frame, the pixel data's length set to it.
    Source source(data, size);
    DicomPixels pixels;
    if (dicomWalk(source, &pixels) != Failure::ReadSucceeded || dicomPixelFailure(pixels) != Failure::ReadSucceeded)
        return Failure::ReadDamaged;
    const uint64_t frame = dicomFrameBytes(pixels);
    std::vector<uint8_t> firstFrame;
    const uint8_t* parsed = data;
    size_t parsedSize = size;
    if (pixels.pixelValueAt + frame < size) {
        firstFrame.assign(data, data + pixels.pixelValueAt + frame);
        uint8_t* length = firstFrame.data() + pixels.pixelLengthAt;
        for (int i = 0; i < pixels.pixelLengthBytes; ++i) {
            const int shift = 8 * (pixels.pixelBigEndian ? pixels.pixelLengthBytes - 1 - i : i);
            length[i] = uint8_t(frame >> shift);
        }
        parsed = firstFrame.data();
        parsedSize = firstFrame.size();
    }
    DcmInputBufferStream stream;
    stream.setBuffer(parsed, offile_off_t(parsedSize));
    stream.setEos();
    DcmFileFormat file;
    file.transferInit();
    const OFCondition read = file.read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    file.transferEnd();
    firstFrame = std::vector<uint8_t>();
    if (read.bad())
        return Failure::ReadDamaged;
    if (parsed != data && pixels.frames > 1)
        file.getDataset()->putAndInsertString(DCM_NumberOfFrames, "1");
    const Failure stored = storedPixelFailure(file.getDataset());
    if (stored != Failure::ReadSucceeded)
        return stored;
    // Only the first frame is shown, so only the first frame is decoded.
    DicomImage image(&file, file.getDataset()->getOriginalXfer(), CIF_MayDetachPixelData, 0, 1);
    if (image.getStatus() == EIS_NotSupportedValue)
        return Failure::ReadUnsupported;
    if (image.getStatus() != EIS_Normal || image.getWidth() == 0 || image.getHeight() == 0)
        return Failure::ReadDamaged;
    const int width = static_cast<int>(image.getWidth());
    const int height = static_cast<int>(image.getHeight());
    if (image.isMonochrome()) {
        image.setMinMaxWindow();
        const int bits = image.getDepth() > 8 ? 16 : 8;
        const void* pixels = image.getOutputData(bits);
        if (!pixels)
            return Failure::ReadFailed;
        cv::Mat view(height, width, bits == 16 ? CV_16UC1 : CV_8UC1, const_cast<void*>(pixels));
        out = view.clone();
    } else {
        const void* pixels = image.getOutputData(8);
        if (!pixels)
            return Failure::ReadFailed;
        cv::Mat rgb(height, width, CV_8UC3, const_cast<void*>(pixels));
        cv::cvtColor(rgb, out, cv::COLOR_RGB2BGR);
    }
    return out.empty() ? Failure::ReadFailed : Failure::ReadSucceeded;
}

} // namespace ZVImageFile

struct ZVImageFileReader::Private
{
    explicit Private(const QString& path)
        : file(path)
    {
    }

    ZVImageFile::File file;
    std::unique_ptr<ZVImageFile::Bytes> bytes;
    ZVImageFile::Header header;
    Failure failure = Failure::ReadSucceeded;
    bool decoded = false;

    cv::Mat decode(int flags, cv::MatAllocator* allocator);
};

cv::Mat ZVImageFileReader::Private::decode(int flags, cv::MatAllocator* allocator)
{
    // Whatever the file holds now, the decoder gets the bytes read here, of the kind they show,
    // and only after they passed the checks of that kind.
    failure = ZVImageFile::readChecked(file, header, bytes);
    if (failure != Failure::ReadSucceeded)
        return cv::Mat();
    if (header.kind == Kind::Dicom) {
        cv::Mat image;
        failure = ZVImageFile::decodeDicom(bytes->data(), bytes->size(), image);
        return failure == Failure::ReadSucceeded ? withReadFlags(image, flags) : cv::Mat();
    }
    if (header.kind == Kind::Jpeg) {
        // libjpeg's warnings of missing or corrupt data are seen by this decode only, also in a
        // sealed copy, which it reads from its mapping.
        cv::Mat image;
        failure = ZVImageFile::decodeJpeg(bytes->data(), bytes->size(), flags, allocator, image, bytes->sealedFd());
        return failure == Failure::ReadSucceeded ? image : cv::Mat();
    }
    if (header.kind == Kind::Pam && !ZVImageFile::pamDecodesWhole(header.pam, header.width, flags)) {
        // OpenCV's reader would leave part of this picture unwritten: it is decoded with the
        // file's own channels, which the reader copies whole, and converted here.
        if (flags == cv::IMREAD_UNCHANGED) {
            failure = Failure::ReadUnsupported;
            return cv::Mat();
        }
        cv::Mat own;
        if (!bytes->sealedName().isEmpty())
            own = cv::imread(bytes->sealedName().toStdString(), cv::IMREAD_UNCHANGED);
        else
            own = cv::imdecode(cv::Mat(1, int(bytes->size()), CV_8UC1, const_cast<uint8_t*>(bytes->data())), cv::IMREAD_UNCHANGED);
        return own.empty() ? own : ZVImageFile::pamWithReadFlags(own, header.pam, flags, allocator);
    }
    if (header.kind == Kind::Exr) {
        failure = ZVImageFile::exrChunksFailure(bytes->data(), bytes->size());
        if (failure != Failure::ReadSucceeded)
            return cv::Mat();
    }
    // Deflate-coded TIFF strips are checked by decoding them once more: aside, while the decoder
    // runs, where they are large enough for that to pay (the decoder's picture is dropped when
    // they fail), so that with a core free the check adds no time to the read.
    std::future<Failure> deflate;
    if (header.kind == Kind::Tiff) {
        if (bytes->size() > kDeflateAside) {
            const ZVImageFile::Bytes& held = *bytes;
            deflate = std::async(std::launch::async, [&held] { return ZVImageFile::tiffDeflateFailure(held); });
        } else {
            failure = ZVImageFile::tiffDeflateFailure(*bytes);
            if (failure != Failure::ReadSucceeded)
                return cv::Mat();
        }
        countTiffErrors();
    }
    const unsigned tiffErrors = t_tiffErrors;
    cv::Mat image;
    if (!bytes->sealedName().isEmpty()) {
        // Beyond what imdecode takes, and for the formats OpenCV reads only by name, OpenCV reads
        // a sealed copy of the bytes checked by its name: never the user's file.
        image = cv::imread(bytes->sealedName().toStdString(), flags);
    } else {
        image.allocator = allocator;
        const cv::Mat encoded(1, int(bytes->size()), CV_8UC1, const_cast<uint8_t*>(bytes->data()));
        image = cv::imdecode(encoded, flags, &image);
    }
    if (deflate.valid()) {
        failure = deflate.get();
        if (failure != Failure::ReadSucceeded)
            return cv::Mat();
    }
    // A picture the decoder reported damage in is not given as good.
    if (header.kind == Kind::Tiff && t_tiffErrors != tiffErrors) {
        failure = Failure::ReadDamaged;
        return cv::Mat();
    }
    return image;
}

ZVImageFileReader::ZVImageFileReader(const QString& path)
    : d(new Private(path))
{
    try {
        if (!d->file.isOpen()) {
            d->failure = d->file.failure();
            return;
        }
        // Only the header is read here; the bytes the decoder needs are read by Read().
        d->failure = ZVImageFile::checkHeader(d->file, d->header);
    } catch (const std::bad_alloc&) {
        d->failure = Failure::ReadOutOfMemory;
    }
}

ZVImageFileReader::~ZVImageFileReader() = default;

ZVImageConvert::ReadFailure ZVImageFileReader::GetFailure() const
{
    return d->failure;
}

QSize ZVImageFileReader::GetDeclaredSize() const
{
    const ZVImageFile::Header& h = d->header;
    const bool sized = h.kind == Kind::Jpeg || h.kind == Kind::Png || h.kind == Kind::Tiff || h.kind == Kind::Bmp || h.kind == Kind::WebP;
    if (d->failure != Failure::ReadSucceeded || !sized || h.width == 0
        || h.height == 0 || h.width > INT_MAX || h.height > INT_MAX)
        return QSize();
    return QSize(int(h.width), int(h.height));
}

bool ZVImageFileReader::MayHaveAlpha() const
{
    return d->header.alpha;
}

cv::Mat ZVImageFileReader::Read(int flags, cv::MatAllocator* allocator)
{
    if (d->failure != Failure::ReadSucceeded || d->decoded)
        return cv::Mat();
    d->decoded = true;
    if (flags != cv::IMREAD_UNCHANGED)
        flags &= ~cv::IMREAD_LOAD_GDAL;
    cv::Mat image;
    try {
        image = d->decode(flags, allocator);
        if (image.empty() && d->failure == Failure::ReadSucceeded)
            d->failure = Failure::ReadFailed;
    } catch (const cv::Exception& e) {
        image.release();
        d->failure = e.code == cv::Error::StsNoMem ? Failure::ReadOutOfMemory : Failure::ReadFailed;
    } catch (const std::bad_alloc&) {
        image.release();
        d->failure = Failure::ReadOutOfMemory;
    } catch (const std::exception&) {
        image.release();
        d->failure = Failure::ReadFailed;
    }
    d->bytes.reset();
    return image;
}
