/*
 * Connects the program to the system clipboard through Qt, holding one TClipboard for the whole
 * process. Every method reaches the clipboard through Board(), which creates the Qt application
 * first when there is none yet. Text is stored twice: as Qt text and as the string's raw bytes
 * under a charset MIME type. Pictures and bitmaps travel as QImage. A metafile is stored as
 * enhanced-metafile bytes under its own MIME type, together with a bitmap drawn from it, so
 * readers that take only images still get a picture.
 */
#include "platform/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/metafile.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/rtl/streams.h"

namespace gui {

namespace {
// QGuiApplication::clipboard() needs an application object, so EnsureQtApp runs before it on every
// call.
QClipboard* Board() {
  detail::EnsureQtApp();
  return QGuiApplication::clipboard();
}
}  // namespace

TClipboard& Clipboard() {
  // A function-local static, created on first use and shared by all callers.
  static TClipboard instance;
  return instance;
}

AnsiString TClipboard::AsText() const { return detail::FromQ(Board()->text()); }

void TClipboard::SetAsText(const AnsiString& text) {
  // The clipboard takes ownership of the QMimeData handed to setMimeData, so it is allocated here
  // and never deleted.
  auto* data = new QMimeData;
  data->setText(detail::ToQ(text));
  // The 1251 bytes themselves, for readers that want them as they were.
  data->setData(QStringLiteral("text/plain;charset=windows-1251"),
                QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  Board()->setMimeData(data);
}

bool TClipboard::HasText() const {
  const QMimeData* d = Board()->mimeData();
  return d && d->hasText();
}

void TClipboard::SetPicture(int width, int height, const std::uint32_t* pixels, int strideBytes) {
  // This QImage only wraps the caller's buffer. copy() gives the clipboard pixels of its own, so
  // the caller may free the buffer once this returns.
  QImage img(reinterpret_cast<const uchar*>(pixels), width, height, strideBytes, QImage::Format_ARGB32_Premultiplied);
  Board()->setImage(img.copy());
}

bool TClipboard::HasPicture() const {
  const QMimeData* d = Board()->mimeData();
  return d && d->hasImage();
}

bool TClipboard::GetPicture(int& width, int& height, std::vector<std::uint32_t>& pixels) const {
  QImage img = Board()->image();
  if (img.isNull()) return false;
  // Non-premultiplied ARGB32 makes each scan line a run of 32-bit 0xAARRGGBB words that can be
  // copied straight into pixels.
  img = img.convertToFormat(QImage::Format_ARGB32);
  width = img.width();
  height = img.height();
  // width is widened to size_t before the multiply, so a large image does not overflow int.
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
    std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  return true;
}

namespace {
const QString kEmfMime = QStringLiteral("image/x-emf");

using detail::ImageOfBitmap;
}  // namespace

void TClipboard::SetBitmap(const gfx::TBitmap& bitmap) { Board()->setImage(ImageOfBitmap(bitmap)); }

bool TClipboard::GetBitmap(gfx::TBitmap& out) const {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  if (!GetPicture(w, h, px)) return false;
  // Clears the alpha byte of every pixel and keeps only RGB, since the bitmap is given a 24-bit
  // format.
  for (auto& p : px) p &= 0xFFFFFFu;
  out.SetPixelFormat(gfx::pf24bit);
  out.SetSize(w, h);
  // A 0-by-0 image leaves px empty; FromRGB32 is then skipped.
  if (!px.empty()) out.FromRGB32(px.data());
  return true;
}

void TClipboard::SetMetafile(const gfx::TMetafile& metafile) {
  rtl::TMemoryStream emf;
  // The metafile is written from a copy, so SetEnhanced does not change the caller's metafile.
  gfx::TMetafile copy;
  copy.Assign(metafile);
  copy.SetEnhanced(true);
  copy.SaveToStream(emf);
  gfx::TBitmap picture;
  // A bitmap drawn from the metafile becomes the image data placed beside the metafile bytes.
  picture.Assign(metafile);
  auto* data = new QMimeData;
  data->setData(kEmfMime, QByteArray(emf.Memory(), static_cast<qsizetype>(emf.Size())));
  data->setImageData(ImageOfBitmap(picture));
  Board()->setMimeData(data);
}

bool TClipboard::HasMetafile() const {
  const QMimeData* d = Board()->mimeData();
  return d && d->hasFormat(kEmfMime);
}

bool TClipboard::GetMetafile(gfx::TMetafile& out) const {
  const QMimeData* d = Board()->mimeData();
  if (!d || !d->hasFormat(kEmfMime)) return false;
  QByteArray bytes = d->data(kEmfMime);
  // The bytes are copied into a memory stream and loaded from there; the method returns true once
  // the format is present, whatever LoadFromStream finds.
  rtl::TMemoryStream s(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  out.LoadFromStream(s);
  return true;
}

void TClipboard::Clear() { Board()->clear(); }

}  // namespace gui
