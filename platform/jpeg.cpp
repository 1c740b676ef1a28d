/*
 * Reads and writes JPEG pictures through libjpeg. TJPEGImage decodes the whole picture into a
 * 24-bit QImage and keeps the loaded bytes, so saving returns them unchanged and encodes only
 * pictures assigned from elsewhere. LoadJPEGScaled decodes at the libjpeg eighth-scale that covers
 * a box. The size and row functions read only the header, or stream bands of 32-bit rows to a
 * callback, from memory or from an open file. Every decoder and encoder shares one error manager
 * that longjmps back to its setjmp. Failures become EInvalidGraphic with the kBadJpeg prefix, and
 * callback exceptions are rethrown only after libjpeg is released.
 */
#include "platform/jpeg.h"

#include "platform/graphics_p.h"
#include "platform/sysutils.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <exception>

#include <jpeglib.h>
#include <jerror.h>

namespace vrk {

// The state behind one TJPEGImage, copied whole when Assign is given another TJPEGImage; quality
// is only used when SaveToBytes has to encode.
struct TJPEGData {
  QImage image;  // decoded pixels, 24-bit
  std::vector<std::uint8_t> bytes;  // the data as loaded; empty when assigned
  bool grayscale = false;
  int quality = 90;
};

namespace {

// Prefix of every EInvalidGraphic message here, followed by the library's message or one written
// in this file.
const char* const kBadJpeg = "JPEG error #";

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the decoder with the library's message.
struct ErrorManager {
  // First member, so the jpeg_error_mgr pointer libjpeg hands back can be cast to the whole
  // ErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Filled by format_message or by this file's snprintf calls before a Run function returns false.
  char message[JMSG_LENGTH_MAX];
};

// The jump lands in the setjmp branch of whichever Run function installed this handler; that
// branch destroys the libjpeg object and returns false.
extern "C" void OnJpegError(j_common_ptr info)
{
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Trace and warning text is discarded, not printed.
extern "C" void OnJpegMessage(j_common_ptr) {}

// Data that ends early would otherwise decode on as grey rows: the first row
// the data does not hold ends the decoding with the library's message. (The
// end of the file alone is no loss: the decoder reads ahead for the end
// marker, which a complete picture may lack.)
extern "C" void OnJpegWarning(j_common_ptr info, int level)
{
  // Level -1 is a warning; only the hit-marker warning is made fatal, all others are ignored.
  if (level == -1 && info->err->msg_code == JWRN_HIT_MARKER)
    OnJpegError(info);
}

// Every scan of a progressive picture is a pass over all of it; real files
// have a few dozen at most.
constexpr int kMaxScans = 500;

// Called repeatedly by libjpeg; compressors and decoders within the scan limit return at once,
// beyond it the decode ends like an error with this file's message.
extern "C" void OnJpegProgress(j_common_ptr info)
{
  // The cast to j_decompress_ptr is only reached once is_decompressor is checked.
  if (!info->is_decompressor || reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans)
    return;
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(err->message, sizeof err->message, "More than %d scans", kMaxScans);
  std::longjmp(err->jump, 1);
}

// State the decoder touches between setjmp and a possible longjmp lives on
// the heap, so its values survive the jump.
struct DecodeJob {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr scans{};
  QImage image;
  std::vector<JSAMPLE> row;  // here, not on the stack: a jump out of libjpeg must not skip its release
  bool grayscale = false;
  // An exception from the progress callback is parked here so it never passes through libjpeg;
  // LoadFromBytes rethrows it.
  std::exception_ptr handlerError;
  std::function<void(int)> progress;
};

void ReportRow(DecodeJob& job, int row, int height, int& lastPercent)
{
  // 64-bit product against overflow; e.g. row 3 of 7 gives 42. A zero height counts as done.
  const int percent = height > 0 ? static_cast<int>(static_cast<long long>(row) * 100 / height) : 100;
  // Fires only when the percent changes, so 1000 rows give at most 101 calls.
  if (percent == lastPercent || !job.progress)
    return;
  lastPercent = percent;
  try {
    job.progress(percent);
  } catch (...) {
    job.handlerError = std::current_exception();
  }
}

// Returns false with the library's message in job.err.message on failure.
bool RunDecode(DecodeJob& job, const std::vector<std::uint8_t>& bytes)
{
  // The error manager goes in before the object is created, as creation can already report errors.
  job.info.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnJpegError;
  job.err.pub.output_message = OnJpegMessage;
  job.err.pub.emit_message = OnJpegWarning;
  // Zero on the first pass; nonzero after a longjmp, with the message already in err.message.
  if (setjmp(job.err.jump) != 0) {
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  jpeg_create_decompress(&job.info);
  job.scans.progress_monitor = OnJpegProgress;
  job.info.progress = &job.scans;
  // The source reads bytes in place, so they must outlive the decode.
  jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&job.info, TRUE);
  // Checked before the decoder allocates for the picture.
  const std::int64_t pixels = static_cast<std::int64_t>(job.info.image_width) * job.info.image_height;
  if (pixels > TGraphic::MaxPixels()) {
    std::snprintf(job.err.message, sizeof job.err.message, "Picture of %u x %u pixels is larger than the limit of %lld pixels",
                  job.info.image_width, job.info.image_height, static_cast<long long>(TGraphic::MaxPixels()));
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  // Taken from the file's colour space before output is forced to RGB, so grey pictures also come
  // out three bytes a pixel.
  job.grayscale = job.info.jpeg_color_space == JCS_GRAYSCALE;
  job.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&job.info);
  const int width = static_cast<int>(job.info.output_width);
  const int height = static_cast<int>(job.info.output_height);
  job.image = QImage(width, height, QImage::Format_BGR888);
  if (job.image.isNull()) {
    std::snprintf(job.err.message, sizeof job.err.message, "Not enough memory for %d x %d pixels", width, height);
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  job.row.assign(static_cast<std::size_t>(width) * 3, 0);
  int lastPercent = -1;
  // Stops early once a progress handler threw.
  while (job.info.output_scanline < job.info.output_height && !job.handlerError) {
    JSAMPROW rows[1] = {job.row.data()};
    const int y = static_cast<int>(job.info.output_scanline);
    // One row per call; no row means the data ran out.
    if (jpeg_read_scanlines(&job.info, rows, 1) != 1) {
      std::snprintf(job.err.message, sizeof job.err.message, "No data for row %d", y + 1);
      jpeg_destroy_decompress(&job.info);
      return false;
    }
    uchar* line = job.image.scanLine(y);
    // libjpeg gives R, G, B; the image stores B, G, R, so the first and third bytes swap.
    for (int x = 0; x < width; ++x) {
      line[3 * x] = job.row[3 * x + 2];
      line[3 * x + 1] = job.row[3 * x + 1];
      line[3 * x + 2] = job.row[3 * x];
    }
    // y + 1 so the last row reports 100.
    ReportRow(job, y + 1, height, lastPercent);
  }
  // Finishing expects every row read; abort drops the rows left after a handler threw.
  if (job.handlerError)
    jpeg_abort_decompress(&job.info);
  else
    jpeg_finish_decompress(&job.info);
  jpeg_destroy_decompress(&job.info);
  return true;
}

// buffer is allocated and grown by libjpeg through jpeg_mem_dest; SaveToBytes frees it with free.
struct EncodeJob {
  jpeg_compress_struct info{};
  ErrorManager err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool RunEncode(EncodeJob& job, const QImage& rgb, int quality)
{
  job.info.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnJpegError;
  job.err.pub.output_message = OnJpegMessage;
  if (setjmp(job.err.jump) != 0) {
    jpeg_destroy_compress(&job.info);
    return false;
  }
  jpeg_create_compress(&job.info);
  jpeg_mem_dest(&job.info, &job.buffer, &job.size);
  job.info.image_width = static_cast<JDIMENSION>(rgb.width());
  job.info.image_height = static_cast<JDIMENSION>(rgb.height());
  // Matches the three-byte RGB888 rows SaveToBytes passes in.
  job.info.input_components = 3;
  job.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job.info);
  jpeg_set_quality(&job.info, quality, TRUE);
  jpeg_start_compress(&job.info, TRUE);
  while (job.info.next_scanline < job.info.image_height) {
    // libjpeg's row type is non-const, hence the cast of the image's const row.
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(rgb.constScanLine(static_cast<int>(job.info.next_scanline)))};
    jpeg_write_scanlines(&job.info, rows, 1);
  }
  jpeg_finish_compress(&job.info);
  jpeg_destroy_compress(&job.info);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() : d_(std::make_unique<TJPEGData>()) {}

TJPEGImage::~TJPEGImage() = default;

// A null source empties the picture; another JPEG is copied with its bytes and quality; any other
// graphic is converted and its bytes dropped, so saving encodes it; anything else goes to the base
// class.
void TJPEGImage::Assign(const TPersistent* source)
{
  if (source == nullptr) {
    d_->image = QImage();
    d_->bytes.clear();
    Changed();
    return;
  }
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
    // Self-assignment changes nothing and fires no Changed.
    if (jpeg == this)
      return;
    *d_ = *jpeg->d_;
    Changed();
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    d_->image = GraphicToImage(*graphic).convertToFormat(QImage::Format_BGR888);
    d_->bytes.clear();
    d_->grayscale = false;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

int TJPEGImage::Width() const { return d_->image.width(); }
int TJPEGImage::Height() const { return d_->image.height(); }
bool TJPEGImage::Empty() const { return d_->image.isNull(); }
bool TJPEGImage::Grayscale() const { return d_->grayscale; }
int TJPEGImage::CompressionQuality() const { return d_->quality; }

void TJPEGImage::SetCompressionQuality(int quality)
{
  // Kept in 1..100: 0 becomes 1, 150 becomes 100.
  d_->quality = std::clamp(quality, 1, 100);
}

void TJPEGImage::LoadFromBytes(const std::vector<std::uint8_t>& bytes)
{
  Progress(psStarting, 0);
  // Decoding goes into a separate job, so on failure the previous picture stays as it was.
  auto job = std::make_unique<DecodeJob>();
  // Progress during decoding is only reported when OnProgress is set.
  if (OnProgress)
    job->progress = [this](int percent) { Progress(psRunning, percent); };
  if (bytes.empty() || !RunDecode(*job, bytes))
    throw EInvalidGraphic(std::string(kBadJpeg) + (bytes.empty() ? "empty data" : job->err.message));
  // A handler exception wins over a finished decode; the decoded picture is dropped.
  if (job->handlerError)
    std::rethrow_exception(job->handlerError);
  d_->image = std::move(job->image);
  d_->grayscale = job->grayscale;
  d_->bytes = bytes;
  Progress(psEnding, 100);
  Changed();
}

std::vector<std::uint8_t> TJPEGImage::SaveToBytes() const
{
  // Loaded bytes come back unchanged; an empty picture gives an empty vector.
  if (!d_->bytes.empty() || d_->image.isNull())
    return d_->bytes;
  // libjpeg takes R, G, B bytes.
  const QImage rgb = d_->image.convertToFormat(QImage::Format_RGB888);
  auto job = std::make_unique<EncodeJob>();
  const bool ok = RunEncode(*job, rgb, d_->quality);
  std::vector<std::uint8_t> out;
  if (ok && job->buffer != nullptr)
    out.assign(job->buffer, job->buffer + job->size);
  // Freed on every path, since libjpeg may have allocated before failing.
  std::free(job->buffer);
  if (!ok)
    throw EInvalidGraphic(std::string(kBadJpeg) + job->err.message);
  return out;
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& dest) const
{
  DrawImage(canvas, dest, d_->image);
}

// ---- Scaled decoding ---------------------------------------------------------------

namespace {

// Working memory and decoded pixels of one scaled decode stay below these.
constexpr long kScaledDecodeMemory = 256L * 1024 * 1024;
constexpr long long kMaxScaledPixels = 32LL * 1024 * 1024;

struct ScaledJob {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  QImage image;
  std::vector<JSAMPLE> row;
};

// The eighths of the picture's size that cover the picture fitted into the box.
int ScaleEighths(long long w, long long h, long long boxW, long long boxH)
{
  // A degenerate size keeps the full scale.
  if (w <= 0 || h <= 0)
    return 8;
  // Cross-multiplied aspect test: a picture at least as wide as the box is fitted by width.
  const bool wider = w * boxH >= h * boxW;
  // Rounded up so the result covers the box: 4000 x 3000 into 800 x 600 gives (6400 + 3999) / 4000
  // = 2, i.e. 1000 x 750.
  const long long eighths = wider ? (8 * boxW + w - 1) / w : (8 * boxH + h - 1) / h;
  // Never enlarges and never shrinks below one eighth.
  return static_cast<int>(std::clamp<long long>(eighths, 1, 8));
}

bool RunScaledDecode(ScaledJob& job, const std::vector<std::uint8_t>& bytes, int boxW, int boxH)
{
  job.info.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnJpegError;
  job.err.pub.output_message = OnJpegMessage;
  if (setjmp(job.err.jump) != 0) {
    // Hitting the memory cap gets a readable message instead of the library's.
    if (job.err.pub.msg_code == JERR_NO_BACKING_STORE)
      std::snprintf(job.err.message, sizeof job.err.message, "picture of %u x %u pixels is too large to decode",
                    job.info.image_width, job.info.image_height);
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  jpeg_create_decompress(&job.info);
  // Beyond this libjpeg asks for a backing store, which it does not have: a failure, not a swap storm.
  job.info.mem->max_memory_to_use = kScaledDecodeMemory;
  jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&job.info, TRUE);
  job.info.out_color_space = JCS_RGB;
  job.info.scale_num = static_cast<unsigned>(
      ScaleEighths(job.info.image_width, job.info.image_height, std::max(boxW, 1), std::max(boxH, 1)));
  job.info.scale_denom = 8;
  // The integer DCT method is chosen explicitly for scaled output.
  job.info.dct_method = JDCT_ISLOW;
  // Output size for the chosen scale is known here, before any pixel buffer is allocated, so the
  // limit is checked first.
  jpeg_calc_output_dimensions(&job.info);
  const int width = static_cast<int>(job.info.output_width);
  const int height = static_cast<int>(job.info.output_height);
  if (static_cast<long long>(width) * height > kMaxScaledPixels) {
    std::snprintf(job.err.message, sizeof job.err.message, "picture of %d x %d pixels is too large to decode", width,
                  height);
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  jpeg_start_decompress(&job.info);
  job.image = QImage(width, height, QImage::Format_BGR888);
  if (job.image.isNull()) {
    std::snprintf(job.err.message, sizeof job.err.message, "Not enough memory for %d x %d pixels", width, height);
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  job.row.assign(static_cast<std::size_t>(width) * 3, 0);
  while (job.info.output_scanline < job.info.output_height) {
    JSAMPROW rows[1] = {job.row.data()};
    const int y = static_cast<int>(job.info.output_scanline);
    jpeg_read_scanlines(&job.info, rows, 1);
    uchar* line = job.image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      line[3 * x] = job.row[3 * x + 2];
      line[3 * x + 1] = job.row[3 * x + 1];
      line[3 * x + 2] = job.row[3 * x];
    }
  }
  jpeg_finish_decompress(&job.info);
  jpeg_destroy_decompress(&job.info);
  return true;
}

}  // namespace

// The bitmap is only set when the whole scaled decode succeeded.
void LoadJPEGScaled(const std::vector<std::uint8_t>& bytes, int boxWidth, int boxHeight, TBitmap& bitmap)
{
  auto job = std::make_unique<ScaledJob>();
  if (bytes.empty() || !RunScaledDecode(*job, bytes, boxWidth, boxHeight))
    throw EInvalidGraphic(std::string(kBadJpeg) + (bytes.empty() ? "empty data" : job->err.message));
  SetBitmapImage(bitmap, job->image);
}

// ---- Size and row-by-row decoding ---------------------------------------------------

namespace {

using SetSource = std::function<void(j_decompress_ptr)>;

// Serves both the header-only read and the banded decode; rows holds kBandRows rows of width
// pixels each.
struct RowJob {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr scans{};
  std::vector<std::uint32_t> rows;  // a band of decoded rows; on the heap, see DecodeJob
  std::exception_ptr handlerError;
};

// Rows asked for per read; libjpeg may return fewer.
constexpr int kBandRows = 16;

// Must run after the caller's setjmp: errors here jump to that caller's branch.
void StartRowDecode(RowJob& job, const SetSource& source)
{
  job.info.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnJpegError;
  job.err.pub.output_message = OnJpegMessage;
  job.err.pub.emit_message = OnJpegWarning;
  jpeg_create_decompress(&job.info);
  job.scans.progress_monitor = OnJpegProgress;
  job.info.progress = &job.scans;
  source(&job.info);
  jpeg_read_header(&job.info, TRUE);
}

// Reads the header only; no pixel is decoded.
bool RunSizeRead(RowJob& job, const SetSource& source)
{
  if (setjmp(job.err.jump) != 0) {
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  StartRowDecode(job, source);
  jpeg_destroy_decompress(&job.info);
  return true;
}

bool RunRowDecode(RowJob& job, const SetSource& source,
                  const std::function<void(int, const std::uint32_t*)>& take,
                  const std::function<void(int)>& progress)
{
  if (setjmp(job.err.jump) != 0) {
    jpeg_destroy_decompress(&job.info);
    return false;
  }
  StartRowDecode(job, source);
  // Four bytes a pixel straight from the colour conversion, alpha 255.
  job.info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&job.info);
  const int width = static_cast<int>(job.info.output_width);
  const int height = static_cast<int>(job.info.output_height);
  // One band of kBandRows rows, four bytes a pixel in each uint32.
  job.rows.assign(static_cast<std::size_t>(width) * kBandRows, 0);
  int lastPercent = -1;
  while (job.info.output_scanline < job.info.output_height && !job.handlerError) {
    JSAMPROW band[kBandRows];
    for (int i = 0; i < kBandRows; ++i)
      band[i] = reinterpret_cast<JSAMPROW>(job.rows.data() + static_cast<std::size_t>(i) * width);
    const int y = static_cast<int>(job.info.output_scanline);
    // Fewer than kBandRows rows may come back; none means the data ended.
    const int got = static_cast<int>(jpeg_read_scanlines(&job.info, band, kBandRows));
    if (got <= 0) {
      std::snprintf(job.err.message, sizeof job.err.message, "No data for row %d", y + 1);
      jpeg_destroy_decompress(&job.info);
      return false;
    }
    // Callback exceptions are parked like in DecodeJob; the loop then ends and the decode is
    // aborted.
    try {
      for (int i = 0; i < got; ++i)
        take(y + i, job.rows.data() + static_cast<std::size_t>(i) * width);
      // Percent of rows done: height 100 after the first band of 16 gives 16.
      const int percent = static_cast<int>(static_cast<long long>(y + got) * 100 / height);
      if (progress && percent != lastPercent)
        progress(percent);
      lastPercent = percent;
    } catch (...) {
      job.handlerError = std::current_exception();
    }
  }
  if (job.handlerError)
    jpeg_abort_decompress(&job.info);
  else
    jpeg_finish_decompress(&job.info);
  jpeg_destroy_decompress(&job.info);
  return true;
}


// Captures bytes by reference; each caller uses the function within its own call, while the vector
// lives.
SetSource MemorySource(const std::vector<std::uint8_t>& bytes)
{
  return [&bytes](j_decompress_ptr info) {
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  };
}

// Read as decoded: the file's bytes are never held whole.
class FileSource {
public:
  // Opens on construction, throwing when the file cannot be opened, and closes on destruction;
  // callers keep it alive for the whole decode.
  explicit FileSource(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "rb"))
  {
    if (file_ == nullptr)
      throw EFOpenError("Cannot open file \"" + fileName + "\"");
  }
  ~FileSource() { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  SetSource Set() const
  {
    // The function shares the open FILE; it reads from wherever the file position is.
    return [file = file_](j_decompress_ptr info) { jpeg_stdio_src(info, file); };
  }

private:
  std::FILE* file_;
};

// The empty flag reports "empty data" without starting libjpeg.
TSize ReadSize(const SetSource& source, bool empty)
{
  auto job = std::make_unique<RowJob>();
  if (empty || !RunSizeRead(*job, source))
    throw EInvalidGraphic(std::string(kBadJpeg) + (empty ? "empty data" : job->err.message));
  return TSize{static_cast<int>(job->info.image_width), static_cast<int>(job->info.image_height)};
}

// Success with a parked callback exception still throws that exception.
void ReadRows(const SetSource& source, bool empty, const std::function<void(int, const std::uint32_t*)>& take,
              const std::function<void(int)>& progress)
{
  auto job = std::make_unique<RowJob>();
  if (empty || !RunRowDecode(*job, source, take, progress))
    throw EInvalidGraphic(std::string(kBadJpeg) + (empty ? "empty data" : job->err.message));
  if (job->handlerError)
    std::rethrow_exception(job->handlerError);
}

}  // namespace

TSize JPEGSize(const std::vector<std::uint8_t>& bytes)
{
  return ReadSize(MemorySource(bytes), bytes.empty());
}

TSize JPEGFileSize(const std::string& fileName)
{
  const FileSource file(fileName);
  // A file source is never flagged empty; an empty file fails in libjpeg with its message.
  return ReadSize(file.Set(), false);
}

void ReadJPEGRows(const std::vector<std::uint8_t>& bytes,
                  const std::function<void(int row, const std::uint32_t* pixels)>& take,
                  const std::function<void(int percent)>& progress)
{
  ReadRows(MemorySource(bytes), bytes.empty(), take, progress);
}

void ReadJPEGFileRows(const std::string& fileName,
                      const std::function<void(int row, const std::uint32_t* pixels)>& take,
                      const std::function<void(int percent)>& progress)
{
  const FileSource file(fileName);
  ReadRows(file.Set(), false, take, progress);
}

}  // namespace vrk
