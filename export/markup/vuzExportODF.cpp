#include "export/markup/vuzExportODF.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "export/core/vuzExportFileName.h"
#include "export/core/vuzExportMatrix.h"
#include "export/core/vuzExportRes.h"
#include "export/core/vuzFileUtils.h"
#include "export/core/vuzMatrixFilter.h"
#include "export/core/vuzZip.h"
#include "export/markup/vuzExportMarkup.h"
#include "platform/gfx/bitmap.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/scope_guard.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/textcase.h"
#include "report/res/vuzRes.h"
#include "report/text/vuzHTMLTags.h"
#include "report/vuzClassPage.h"
#include "report/vuzClassPicture.h"
#include "report/vuzClassReport.h"
#include "report/vuzClassServices.h"
#include "report/vuzClassView.h"
#include "report/vuzGuiHooks.h"
#include "report/vuzProgress.h"
#include "report/vuzUtils.h"

namespace report {

namespace fs = std::filesystem;

namespace {

TfrxODFExport::DialogHandler& DialogSlot() {
  static TfrxODFExport::DialogHandler handler;
  return handler;
}

// A private folder for the package's files, removed whatever happens.
class TempFolder {
 public:
  // Raises rtl::EInOutError (an export error like any other) when the
  // system's temporary folder is missing or takes no folder.
  TempFolder() {
    const rtl::AnsiString base = rtl::ExcludeTrailingPathDelimiter(rtl::GetTempPath());
    std::string pattern = rtl::NativePath(base) + "/zarnik-odf-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw rtl::EInOutError(vuzOwnText("zrTempFolder", {base + "/", vuzSystemErrorText(errno)}));
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::initializer_list<std::string_view> pieces) {
  // The system's reason ("No space left on device") is what the user can act on.
  auto failed = [&path](int error) {
    return rtl::EWriteError(vuzOwnText("zrWriteFile", {rtl::FromNativePath(path), vuzSystemErrorText(error)}));
  };
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw failed(errno);
  int error = 0;
  for (std::string_view bytes : pieces)
    if (!error && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) error = errno;
  if (std::fclose(f) != 0 && !error) error = errno;
  if (error) throw failed(error);
}

// The tables of content.xml as they are written: they go to a file in
// pieces, so a large report's document never sits in memory whole. The
// automatic styles, which come first in the document, are known only once
// the tables are written; the archive packs the document from both, so the
// whole is never written out a second time.
class BodyWriter {
 public:
  explicit BodyWriter(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wb")) {
    if (!file_) throw WriteFailure(path_, errno);
    buffer_.reserve(kPiece + kPiece / 4);
  }
  ~BodyWriter() {
    if (file_) std::fclose(file_);
    if (!keep_) std::remove(path_.c_str());
  }
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  BodyWriter& operator+=(std::string_view bytes) { return append(bytes); }
  BodyWriter& append(std::string_view bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kPiece) Flush();
    return *this;
  }
  // For writers that append to a string; the next append writes a full piece.
  std::string& Buffer() { return buffer_; }
  void Flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      throw WriteFailure(path_, errno);
    buffer_.clear();
  }
  // Writes what is left and closes the file, which then stays for the
  // archive to read (its folder is removed after packing).
  void Close() {
    Flush();
    std::FILE* f = std::exchange(file_, nullptr);
    if (std::fclose(f) != 0) throw WriteFailure(path_, errno);
    keep_ = true;
  }

 private:
  static constexpr std::size_t kPiece = 1 << 20;
  // The system's reason ("No space left on device") is what the user can act on.
  static rtl::EWriteError WriteFailure(const std::string& path, int error) {
    return rtl::EWriteError(vuzOwnText("zrWriteFile", {rtl::FromNativePath(path), vuzSystemErrorText(error)}));
  }

  std::string path_;
  std::FILE* file_;
  std::string buffer_;
  bool keep_ = false;
};

void AppendInt(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A whole number without decimals, else with the given number of decimals.
std::string Num(long double value, int decimals) {
  if (!std::isfinite(static_cast<double>(value))) value = 0;
  // Room for the widest double in fixed notation (309 digits, sign, point)
  // and the decimals asked for: a fixed 64 bytes cut numbers from 1e63 up.
  decimals = std::clamp(decimals, 0, 17);
  char buf[std::numeric_limits<double>::max_exponent10 + 4 + 17];
  if (std::fabs(static_cast<double>(value - std::round(value))) < 1e-12) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::round(value)));
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
  }
  return buf;
}

// Column widths, row heights, borders, paragraph margins and pictures go at
// 38.5 pixels a centimetre, the page's size at 37.8, neither the engine's
// fr1cm (37.7953): the documents have always been written at these scales,
// and the readers lay the table out from them.
constexpr long double kCellPixelsPerCm = 38.5L;
constexpr long double kPagePixelsPerCm = 37.8L;

std::string Cm(long double pixels) { return Num(pixels / kCellPixelsPerCm, 3) + "cm"; }

// Attribute values and element texts: every markup character escaped.
std::string Esc(std::string_view utf8) { return HtmlEscape(utf8); }

// A 8-bit text may hold kept bytes (a font family or a file named beyond
// 1251): they go in as the characters they keep.
std::string EscAnsi(const AnsiString& s) { return Esc(rtl::WideToUtf8(rtl::Utf8ToWide(rtl::NativeText(s)))); }

const char* const kNamespaces[][2] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"math", "http://www.w3.org/1998/Math/MathML"},
    {"form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"dom", "http://www.w3.org/2001/xml-events"},
    {"xforms", "http://www.w3.org/2002/xforms"},
    {"xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
};

std::string NamespaceHeader() {
  std::string out;
  for (const auto& ns : kNamespaces) out += std::string(" xmlns:") + ns[0] + "=\"" + ns[1] + "\"";
  return out;
}

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string FontProperties(const gfx::TFont& font) {
  std::string out = " style:font-name=\"" + EscAnsi(font.Name()) + "\" fo:font-size=\"" +
                    std::to_string(vuzFontPoints(font)) + "pt\"";
  const gfx::TFontStyles st = font.Style();
  if (st.Contains(gfx::fsUnderline))
    out +=
        " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
        "style:text-underline-color=\"font-color\"";
  if (st.Contains(gfx::fsItalic)) out += " fo:font-style=\"italic\"";
  if (st.Contains(gfx::fsBold)) out += " fo:font-weight=\"bold\"";
  return out + " fo:color=\"" + HtmlColor(font.Color()) + "\"";
}

std::string ParagraphProperties(const TfrxIEMStyle& s) {
  std::string out = "<style:paragraph-properties";
  if (s.HAlign == haLeft) out += " fo:text-align=\"start\"";
  if (s.HAlign == haCenter) out += " fo:text-align=\"center\"";
  if (s.HAlign == haRight) out += " fo:text-align=\"end\"";
  if (s.GapX != 0) out += " fo:margin-left=\"" + Cm(s.GapX) + "\" fo:margin-right=\"" + Cm(s.GapX) + "\"";
  return out + "/>";
}

bool IsNumericStyle(const TfrxIEMStyle* s) { return s && s->DisplayFormat && s->DisplayFormat->Kind() == fkNumeric; }

// The digits after the first "." of a number format, "0" when none.
std::string DecimalPlaces(const AnsiString& format) {
  const auto dot = format.find('.');
  std::string digits;
  if (dot != AnsiString::npos)
    for (std::size_t i = dot + 1; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) digits += format[i];
  return digits.empty() ? "0" : digits;
}

// The numeric value of a formatted number: sign and digits kept, the
// locale's and the format's decimal separators become ".", everything else
// dropped (a full stop or a blank between thousands among it: "1.234,50" is
// 1234.50 where the comma is the decimal separator). The format's own
// thousand separator goes first, so that one equal to the locale's decimal
// separator is not taken for it. Empty when what remains is not a number
// (say "12-34"), so the cell is written as a string.
std::string NumericValue(std::u16string_view text, const AnsiString& decimalSeparator,
                         const AnsiString& thousandSeparator) {
  const auto single = [](const AnsiString& s, char16_t none) {
    return s.size() == 1 ? static_cast<char16_t>(static_cast<unsigned char>(s[0])) : none;
  };
  const char16_t locale = static_cast<unsigned char>(rtl::CurrentFormatSettings().DecimalSeparator);
  const char16_t sep = single(decimalSeparator, locale);
  char16_t thousand = single(thousandSeparator, 0);
  if (thousand == sep) thousand = 0;
  std::string value;
  for (char16_t c : text) {
    if ((c >= u'0' && c <= u'9') || c == u'-')
      value += static_cast<char>(c);
    else if (thousand != 0 && c == thousand)
      continue;
    else if (c == locale || c == sep)
      value += '.';
  }
  if (value.empty()) return value;
  char* end = nullptr;
  std::strtod(value.c_str(), &end);
  if (!end || *end != '\0' || value == "-" || value == ".") return std::string();
  return value;
}

}  // namespace

// ---------------------------------------------------------------- cell text

std::string OdfCellText(std::u16string_view line) {
  bool afterNonSpace = false;
  return OdfCellText(line, afterNonSpace, true);
}

std::string OdfCellText(std::u16string_view line, bool& afterNonSpace, bool endsLine) {
  std::string out;
  AppendOdfCellText(out, line, afterNonSpace, endsLine);
  return out;
}

void AppendOdfCellText(std::string& out, std::u16string_view line, bool& afterNonSpace, bool endsLine) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char16_t c = line[i];
    if (c == u' ') {
      std::size_t n = 0;
      while (i + n < line.size() && line[i + n] == u' ') ++n;
      std::size_t rest = n;
      // Readers drop a plain space at the end of a paragraph, so a final
      // run is written as elements only.
      if (afterNonSpace && (i + n < line.size() || !endsLine)) {
        out += ' ';
        --rest;
      }
      if (rest == 1) out += "<text:s/>";
      if (rest > 1) out.append("<text:s text:c=\"").append(std::to_string(rest)).append("\"/>");
      i += n;
      afterNonSpace = false;
      continue;
    }
    afterNonSpace = true;
    ++i;
    if (c < 0x80) {
      switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"': out += "&quot;"; break;
        case u'\t': out += "<text:tab/>"; break;
        default:
          if (c >= 0x20) out += static_cast<char>(c);
      }
      continue;
    }
    if (c == 0xFFFE || c == 0xFFFF) continue;
    // UTF-8 of the character (a lone surrogate becomes U+FFFD).
    char32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i < line.size() && line[i] >= 0xDC00 && line[i] <= 0xDFFF) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (line[i] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<std::string> OdfSpanParagraphs(std::u16string_view source, gfx::TColor defaultColor,
                                           gfx::TFontStyles defaultStyle,
                                           const std::function<std::string(gfx::TColor, gfx::TFontStyles)>& spanStyle) {
  rtl::WideString text(source);
  TfrxHTMLTagsList tags;
  tags.SetDefaults(defaultColor, 0, defaultStyle);
  const bool wasEmpty = text.empty();
  tags.ExpandHTMLTags(text);
  const TfrxHTMLTags* runs = tags.Find(0);
  std::vector<std::string> lines;
  if (wasEmpty || !runs || runs->Count() != static_cast<int>(text.size())) {
    lines.emplace_back();
    return lines;
  }
  // Line by line; within a line, one span per run of equal format.
  const gfx::TFontStyles kept{gfx::fsBold, gfx::fsItalic, gfx::fsUnderline};
  std::size_t lineStart = 0;
  auto endLine = [&](std::size_t end) {
    std::string para;
    bool afterNonSpace = false;
    std::size_t start = lineStart;
    while (start < end) {
      const TfrxHTMLTag& first = (*runs)[static_cast<int>(start)];
      const gfx::TFontStyles style = first.FontStyle * kept;
      std::size_t stop = start + 1;
      while (stop < end && (*runs)[static_cast<int>(stop)].FontColor == first.FontColor &&
             ((*runs)[static_cast<int>(stop)].FontStyle * kept) == style)
        ++stop;
      para += "<text:span text:style-name=\"" + spanStyle(first.FontColor, style) + "\">" +
              OdfCellText(std::u16string_view(text).substr(start, stop - start), afterNonSpace, stop == end) +
              "</text:span>";
      start = stop;
    }
    lines.push_back(std::move(para));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    endLine(i);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    lineStart = i + 1;
  }
  if (lineStart < text.size() || lines.empty()) endLine(text.size());
  return lines;
}

// ---------------------------------------------------------------- filter

TfrxODFExport::TfrxODFExport(rtl::TComponent* owner) : TfrxCustomExportFilter(owner) {}
TfrxODFExport::~TfrxODFExport() = default;

void TfrxODFExport::SetDialogHandler(DialogHandler handler) { DialogSlot() = std::move(handler); }

int TfrxODFExport::ShowModal() {
  if (Stream || !DialogSlot()) return rtl::mrOk;
  return DialogSlot()(*this);
}

bool TfrxODFExport::Start() {
  vuzLoadExportResources();
  vuzSettleExportFileName(*this, DefaultExt);
  matrix_.reset();
  thumbnail_ = std::make_unique<gfx::TBitmap>();
  if (FileName.empty() && !Stream) return false;
  firstPage_ = true;
  matrix_ = std::make_unique<TfrxIEMatrix>(UseFileCache);
  TfrxIEMatrix& m = *matrix_;
  m.ShowProgress = ShowProgress;
  m.Inaccuracy = Wysiwyg ? 0.5L : 10;
  m.RotatedAsPicture = false;
  m.KeepRichText = m.RichAsPlainText = PictureType != gpEMF;
  m.StripHTMLTags = false;
  m.BackgroundAsPicture = false;
  m.Background = Background && EmptyLines;
  m.ExportNotPrintable = ExportNotPrintable;
  m.WrapLines = false;
  m.EmptyLines = EmptyLines;
  m.MetafilePictures = true;
  return true;
}

void TfrxODFExport::StartPage(TfrxComponent* page, int /*index*/) {
  if (!firstPage_) return;
  if (auto* p = dynamic_cast<TfrxReportPage*>(page)) {
    margins_[0] = p->LeftMargin();
    margins_[1] = p->TopMargin();
    margins_[2] = p->RightMargin();
    margins_[3] = p->BottomMargin();
    pageWidth_ = p->Width();
    pageHeight_ = p->Height();
    if (thumbnail_) {
      thumbnail_->SetSize(static_cast<int>(std::lrint(static_cast<double>(pageWidth_ / 5))),
                          static_cast<int>(std::lrint(static_cast<double>(pageHeight_ / 5))));
      gfx::TCanvas& c = thumbnail_->Canvas();
      c.Brush().SetColor(gfx::clWhite);
      c.FillRect(gfx::TRect{0, 0, thumbnail_->Width(), thumbnail_->Height()});
    }
  }
}

void TfrxODFExport::ExportObject(TfrxComponent* object) {
  TfrxView* view = object->AsView();
  if (!view || !matrix_) return;
  if (object->Name() == "_pagebackground") {
    if (!Background) return;
    // A page without a picture or fill adds nothing.
    if (auto* picture = dynamic_cast<TfrxPictureView*>(view);
        picture && view->Color() == gfx::clTransparent &&
        (!picture->Picture() || picture->Picture()->Width() * picture->Picture()->Height() == 0))
      return;
  }
  if (!view->Printable() && !ExportNotPrintable) return;
  matrix_->AddObject(view);
  // The view scales its own position: the offsets stay 0.
  if (firstPage_ && thumbnail_ && !thumbnail_->Empty()) view->Draw(thumbnail_->Canvas(), 0.2L, 0.2L, 0, 0);
}

void TfrxODFExport::FinishPage(TfrxComponent* page, int index, bool /*completed*/) {
  firstPage_ = false;
  vuzMatrixFinishPage(matrix_.get(), page, index);
}

void TfrxODFExport::Finish(bool completed) {
  if (!vuzFinishWrites(matrix_, completed)) return;
  rtl::ScopeGuard release([this] { matrix_.reset(); });
  rtl::ScopeGuard releaseProgress([this] { progress_.reset(); });
  if (ShowProgress) progress_ = vuzCreateProgress();
  // Shown while the layout is prepared too: the layout step's own window
  // shows over it, and a stop pressed there is this export's stop.
  if (progress_) progress_->Execute(0, vuzResources().Get("ProgressWait"), true, true);
  matrix_->Prepare();
  if (progress_) {
    if (progress_->Terminated()) return;
    // One step a page's table (one table in all with SingleSheet).
    const int tables = SingleSheet ? 1 : std::max(1, matrix_->GetPagesCount());
    progress_->Execute(tables, vuzResources().Get("ProgressWait"), true, true);
  }
  TempFolder folder, scratch;
  bodyPath_ = scratch.Path() + "/content.body";
  rtl::ScopeGuard releaseContent([this] {
    contentHead_.clear();
    contentTail_.clear();
  });
  WritePackageFiles(folder.Path());
  // Stopped while the tables were written: the package would be
  // incomplete, so nothing is written.
  if (progress_ && progress_->Terminated()) return;
  matrix_.reset();  // all is in the files: the archive needs its memory no more
  TfrxZipArchive zip;
  // The package's folders have names of the system's (TMPDIR's).
  zip.RootFolder = rtl::FromNativePath(folder.Path() + "/");
  zip.FirstEntry = "mimetype";
  zip.AddDir(rtl::FromNativePath(folder.Path()));
  for (const AnsiString& f : zip.Files())
    if (zip.EntryName(f) == "content.xml")
      zip.SetPieces(
          f, {{std::move(contentHead_), {}}, {{}, rtl::FromNativePath(bodyPath_)}, {std::move(contentTail_), {}}});
  if (progress_) {
    // The bar starts again for the package's files, one step each; a stop
    // while they are packed leaves no file (the temporary one is removed).
    progress_->Execute(static_cast<int>(zip.Files().size()), vuzResources().Get("ProgressWait"), true, true);
    zip.OnProgress = [this](TfrxZipArchive&) {
      progress_->Tick();
      if (progress_->Terminated()) throw EExportTerminated();
    };
  }
  if (Stream) {
    zip.SaveToStream(*Stream);
    return;
  }
  zip.SaveToFile(FileName);  // through a temporary file and a rename
  // Only a file that was written is opened: a failed or stopped run left none.
  if (OpenAfterExport) vuzOpenFileForUser(FileName);
}

void TfrxODFExport::WritePackageFiles(const std::string& folder) {
  for (const char* sub : {"/Pictures", "/Thumbnails", "/META-INF"}) {
    std::error_code ec;
    if (!fs::create_directories(folder + sub, ec) && ec)
      throw rtl::EInOutError(vuzOwnText("zrTempFolder", {rtl::FromNativePath(folder), vuzSystemErrorText(ec.value())}));
  }
  pictureCount_ = 0;
  pictureExt_ = GetPicFileExtension(PictureType);
  if (thumbnail_ && !thumbnail_->Empty())
    SaveGraphicAs(*thumbnail_, rtl::FromNativePath(folder + "/Thumbnails/thumbnail.jpg"), gpJPG);
  WriteFile(folder + "/styles.xml", {StylesXml()});
  WriteContentXml(folder);
  WriteFile(folder + "/META-INF/manifest.xml", {ManifestXml()});
  WriteFile(folder + "/mimetype", {"application/vnd.oasis.opendocument." + kind_});
  WriteFile(folder + "/meta.xml", {MetaXml()});
}

std::string TfrxODFExport::StylesXml() const {
  // Cased in 1251 and written as UTF-8, as the creator is.
  const std::string lang = EscAnsi(rtl::AnsiLowerCase(Language)), country = EscAnsi(rtl::AnsiUpperCase(Language));
  std::string x = kXmlHead;
  x += "<office:document-styles" + NamespaceHeader() + ">\n";
  x += " <office:styles>\n  <style:default-style style:family=\"paragraph\">\n";
  x += "   <style:paragraph-properties style:text-autospace=\"ideograph-alpha\" style:punctuation-wrap=\"hanging\" "
       "style:line-break=\"strict\" style:writing-mode=\"page\"/>\n";
  x += "   <style:text-properties fo:color=\"#000000\" style:font-name=\"Times New Roman\" fo:font-size=\"12pt\" "
       "fo:language=\"" +
       lang + "\" fo:country=\"" + country +
       "\" style:font-name-asian=\"Arial Unicode MS\" style:font-size-asian=\"12pt\" style:language-asian=\"" + lang +
       "\" style:country-asian=\"" + country +
       "\" style:font-name-complex=\"Tahoma1\" style:font-size-complex=\"12pt\" style:language-complex=\"" + lang +
       "\" style:country-complex=\"" + country + "\"/>\n";
  x += "  </style:default-style>\n </office:styles>\n <office:automatic-styles>\n";
  x += "  <style:page-layout style:name=\"pm1\">\n   <style:page-layout-properties fo:page-width=\"" +
       Num(pageWidth_ / kPagePixelsPerCm, 1) + "cm\" fo:page-height=\"" + Num(pageHeight_ / kPagePixelsPerCm, 1) +
       "cm\" fo:margin-top=\"" + Num(margins_[1] / 10, 3) + "cm\" fo:margin-bottom=\"" + Num(margins_[3] / 10, 3) +
       "cm\" fo:margin-left=\"" + Num(margins_[0] / 10, 3) + "cm\" fo:margin-right=\"" + Num(margins_[2] / 10, 3) +
       "cm\"/>\n";
  x += "  </style:page-layout>\n </office:automatic-styles>\n <office:master-styles>\n";
  const std::string header = HeaderFooterText(true), footer = HeaderFooterText(false);
  if (header.empty() && footer.empty()) {
    x += "  <style:master-page style:name=\"PageDef\" style:page-layout-name=\"pm1\"/>\n";
  } else {
    x += "  <style:master-page style:name=\"PageDef\" style:page-layout-name=\"pm1\">\n";
    if (!header.empty()) x += "   <style:header><text:p>" + header + "</text:p></style:header>\n";
    if (!footer.empty()) x += "   <style:footer><text:p>" + footer + "</text:p></style:footer>\n";
    x += "  </style:master-page>\n";
  }
  x += " </office:master-styles>\n</office:document-styles>\n";
  return x;
}

std::string TfrxODFExport::HeaderFooterText(bool header) const {
  std::u16string text;
  if (!matrix_) return std::string();
  for (int i = 0; i < matrix_->GetObjectsCount(); ++i) {
    const TfrxIEMObject* o = matrix_->GetObjectById(i);
    if (!o || !(header ? o->InPageHeader : o->InPageFooter)) continue;
    rtl::WideString t = o->Memo.Text();
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, u"\r\n") == 0) t.resize(t.size() - 2);
    text += t;
  }
  std::u16string clean;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') clean += c;
  return Esc(rtl::WideToUtf8(clean));
}

std::string TfrxODFExport::ManifestXml() const {
  std::string x = kXmlHead;
  x += "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n";
  auto entry = [&x](const std::string& type, const std::string& path) {
    x += " <manifest:file-entry manifest:media-type=\"" + Esc(type) + "\" manifest:full-path=\"" + Esc(path) + "\"/>\n";
  };
  entry("application/vnd.oasis.opendocument." + kind_, "/");
  entry("text/xml", "content.xml");
  entry("text/xml", "styles.xml");
  entry("text/xml", "meta.xml");
  const std::string mime = GetFileMIMEType("." + pictureExt_);
  for (int n = 0; n < pictureCount_; ++n) entry(mime, "Pictures/Pic" + std::to_string(n) + "." + pictureExt_);
  return x + "</manifest:manifest>\n";
}

std::string TfrxODFExport::MetaXml() const {
  int y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(CreationTime, y, mo, d, h, mi, s, ms);
  char date[40];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  std::string x = kXmlHead;
  x += "<office:document-meta xmlns:office=\"" + std::string(kNamespaces[0][1]) + "\" xmlns:xlink=\"" +
       kNamespaces[6][1] + "\" xmlns:dc=\"" + kNamespaces[7][1] + "\" xmlns:meta=\"" + kNamespaces[8][1] + "\">\n";
  x += " <office:meta>\n  <meta:generator>Zarnik report engine</meta:generator>\n";
  x += "  <meta:initial-creator>" + EscAnsi(Creator) + "</meta:initial-creator>\n";
  x += "  <meta:creation-date>" + std::string(date) + "</meta:creation-date>\n";
  return x + " </office:meta>\n</office:document-meta>\n";
}

// ---------------------------------------------------------------- content

// The content document (content.xml) of one export, made in steps: the
// automatic styles the matrix needs (fonts, columns, numbers, cells,
// paragraphs, pictures), the tables of the pages with their rows and cells
// (span and row styles join the styles as they are met), then the whole.
class TfrxODFExport::ContentDocument {
 public:
  ContentDocument(TfrxODFExport& filter, const std::string& folder)
      : f_(filter), m_(*filter.matrix_), text_(filter.IsText()), folder_(folder), body_(filter.bodyPath_) {}

  void CollectFonts();
  void WriteStyles();
  // False when the user stopped the export on the way.
  bool WriteTables();
  void Save();

 private:
  struct SpanStyle {
    gfx::TColor color;
    gfx::TFontStyles style;
    std::string name;
  };
  static bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }

  void WriteColumnStyles();
  void WriteNumberStyles();
  void WriteCellStyle(int id, const TfrxIEMStyle& s);
  void WriteParagraphStyles();
  std::string SpanStyleName(gfx::TColor color, gfx::TFontStyles style);
  std::string RowStyleName(const std::string& height, bool breakRow);
  // The row style of a height in pixels, worked out once per height.
  const std::string& RowStyleOf(long double height, bool breakRow);

  // False when the user stopped the export in the progress window.
  bool WriteTable(int page, int first, int last);
  void WriteRow(int r);
  void WriteCovered(int& pending);
  void WriteEmpty(int& empty);
  void WriteCell(int id, TfrxIEMObject& o);
  void WriteCellText(TfrxIEMObject& o);
  void WritePicture(TfrxIEMObject& o);

  TfrxODFExport& f_;
  TfrxIEMatrix& m_;
  const bool text_;
  const std::string folder_;
  std::string styles_;
  BodyWriter body_;
  std::set<std::string, bool (*)(const std::string&, const std::string&)> fonts_{LessIgnoringCase};
  std::vector<std::string> columnWidth_;
  std::set<std::string> rowStyles_;
  std::map<std::pair<long double, bool>, std::string> rowStyleOf_;
  std::vector<SpanStyle> spanStyles_;
  std::vector<std::u16string> lines_;  // reused for every cell
};

// Fonts in use, sorted without regard to case.
void TfrxODFExport::ContentDocument::CollectFonts() {
  for (int i = 0; i < m_.GetStylesCount(); ++i)
    if (const TfrxIEMStyle* s = m_.GetStyleById(i); s && s->Font) fonts_.insert(EscAnsi(s->Font->Name()));
}

void TfrxODFExport::ContentDocument::WriteStyles() {
  styles_ +=
      "<style:style style:name=\"pagebreak\" style:family=\"paragraph\" style:parent-style-name=\"Default\">"
      "<style:paragraph-properties fo:break-after=\"page\"/></style:style>";
  WriteColumnStyles();
  styles_ +=
      "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"PageDef\">"
      "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>";
  styles_ += "<style:style style:name=\"ceb\" style:family=\"table-cell\" style:display=\"false\"/>";
  WriteNumberStyles();
  for (int i = 0; i < m_.GetStylesCount(); ++i)
    if (const TfrxIEMStyle* s = m_.GetStyleById(i)) WriteCellStyle(i, *s);
  if (text_) WriteParagraphStyles();
  styles_ +=
      "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:stroke=\"none\" "
      "draw:fill=\"none\" draw:textarea-horizontal-align=\"left\" draw:textarea-vertical-align=\"top\" "
      "draw:color-mode=\"standard\" draw:luminance=\"0%\" draw:contrast=\"0%\" draw:gamma=\"100%\" "
      "draw:red=\"0%\" draw:green=\"0%\" draw:blue=\"0%\" fo:clip=\"rect(0cm 0cm 0cm 0cm)\" "
      "draw:image-opacity=\"100%\" style:mirror=\"none\"/></style:style>";
}

// One style per distinct column width, named after the width.
void TfrxODFExport::ContentDocument::WriteColumnStyles() {
  std::set<std::string> widths;
  columnWidth_.assign(static_cast<std::size_t>(std::max(0, m_.ColumnCount)), std::string());
  for (int c = 0; c + 1 < m_.ColumnCount; ++c) {
    columnWidth_[static_cast<std::size_t>(c)] = Num((m_.GetXPosById(c + 1) - m_.GetXPosById(c)) / kCellPixelsPerCm, 3);
    widths.insert(columnWidth_[static_cast<std::size_t>(c)]);
  }
  for (const std::string& w : widths)
    styles_ += "<style:style style:name=\"co" + w +
               "\" style:family=\"table-column\">"
               "<style:table-column-properties fo:break-before=\"auto\" style:column-width=\"" +
               w + "cm\"/></style:style>";
}

void TfrxODFExport::ContentDocument::WriteNumberStyles() {
  for (int i = 0; i < m_.GetStylesCount(); ++i)
    if (const TfrxIEMStyle* s = m_.GetStyleById(i); IsNumericStyle(s))
      styles_ += "<number:number-style style:name=\"N" + std::to_string(i) +
                 "\"><number:number number:decimal-places=\"" + Esc(DecimalPlaces(s->DisplayFormat->FormatStr())) +
                 "\" number:min-integer-digits=\"1\"/></number:number-style>";
}

void TfrxODFExport::ContentDocument::WriteCellStyle(int id, const TfrxIEMStyle& style) {
  const TfrxIEMStyle* s = &style;
  const std::string n = std::to_string(id);
  styles_ += "<style:style style:name=\"ce" + n + "\" style:family=\"table-cell\" style:parent-style-name=\"Default\"";
  if (IsNumericStyle(s)) styles_ += " style:data-style-name=\"N" + n + "\"";
  styles_ += ">";
  if (!text_ && s->Font)
    styles_ += "<style:text-properties" + FontProperties(*s->Font) + "/>" + ParagraphProperties(*s);
  styles_ += "<style:table-cell-properties fo:background-color=\"" +
             (s->Color == gfx::clTransparent ? std::string("transparent") : HtmlColor(s->Color)) +
             "\" style:repeat-content=\"false\"";
  // The preview turns a text by its angle modulo 360, a negative one too.
  const int turned = ((s->Rotation % 360) + 360) % 360;
  if (turned > 0) styles_ += " style:rotation-angle=\"" + std::to_string(turned) + "\" style:rotation-align=\"none\"";
  if (s->VAlign == vaCenter) styles_ += " style:vertical-align=\"middle\"";
  if (s->VAlign == vaTop) styles_ += " style:vertical-align=\"top\"";
  if (s->VAlign == vaBottom) styles_ += " style:vertical-align=\"bottom\"";
  const char* sides[] = {"left", "right", "top", "bottom"};
  for (int b = 0; b < 4; ++b)
    if (s->FrameSides & (1u << b))
      styles_ += std::string(" fo:border-") + sides[b] + "=\"" +
                 Cm(CssBorderWidth(s->FrameLineStyle, s->FrameLineWidth)) + " " + CssBorderStyle(s->FrameLineStyle) +
                 " " + HtmlColor(s->FrameLineColor) + "\"";
  if (s->WordWrap) styles_ += " fo:wrap-option=\"wrap\"";
  styles_ += "/></style:style>";
}

// A text document's cells hold paragraphs of their own style.
void TfrxODFExport::ContentDocument::WriteParagraphStyles() {
  styles_ += "<style:style style:name=\"pb\" style:family=\"paragraph\" style:display=\"false\"/>";
  for (int i = 0; i < m_.GetStylesCount(); ++i) {
    const TfrxIEMStyle* s = m_.GetStyleById(i);
    if (!s) continue;
    styles_ += "<style:style style:name=\"p" + std::to_string(i) +
               "\" style:family=\"paragraph\" style:parent-style-name=\"Default\"><style:text-properties "
               "fo:letter-spacing=\"" +
               Num(s->CharSpacing / fr1in, 4) + "in\"" + (s->Font ? FontProperties(*s->Font) : std::string()) + "/>" +
               ParagraphProperties(*s) + "</style:style>";
  }
}

// Span styles: one automatic text style per colour and font style in use.
std::string TfrxODFExport::ContentDocument::SpanStyleName(gfx::TColor color, gfx::TFontStyles st) {
  for (const SpanStyle& s : spanStyles_)
    if (s.color == color && s.style == st) return s.name;
  spanStyles_.push_back({color, st, "ss-" + std::to_string(spanStyles_.size() + 1)});
  // One properties element holds all of the look.
  styles_ += "<style:style style:name=\"" + spanStyles_.back().name +
             "\" style:family=\"text\"><style:text-properties fo:color=\"" + HtmlColor(color) + "\"";
  if (st.Contains(gfx::fsItalic))
    styles_ += " fo:font-style=\"italic\" style:font-style-asian=\"italic\" style:font-style-complex=\"italic\"";
  if (st.Contains(gfx::fsBold))
    styles_ += " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";
  if (st.Contains(gfx::fsUnderline))
    styles_ +=
        " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
        "style:text-underline-color=\"font-color\"";
  styles_ += "/></style:style>";
  return spanStyles_.back().name;
}

// A row style per height (and page break before it), added when first used.
std::string TfrxODFExport::ContentDocument::RowStyleName(const std::string& h, bool breakRow) {
  const std::string name = "ro" + h + (breakRow ? "b" : "");
  if (rowStyles_.insert(name).second)
    styles_ += "<style:style style:name=\"" + name +
               "\" style:family=\"table-row\"><style:table-row-properties "
               "fo:break-before=\"" +
               (breakRow ? std::string("page") : std::string("auto")) + "\" style:row-height=\"" + h +
               "cm\"/></style:style>";
  return name;
}

const std::string& TfrxODFExport::ContentDocument::RowStyleOf(long double height, bool breakRow) {
  auto [it, added] = rowStyleOf_.try_emplace({height, breakRow});
  if (added) it->second = RowStyleName(Num(height / kCellPixelsPerCm, 3), breakRow);
  return it->second;
}

// One table per page (its rows up to the page's break), or one for all
// with SingleSheet.
bool TfrxODFExport::ContentDocument::WriteTables() {
  const int pages = m_.GetPagesCount();
  const int lastRow = m_.RowCount - 2;
  int page = 0, groupStart = 0;
  if (!f_.SingleSheet) {
    for (int r = 0; r <= lastRow; ++r) {
      if (page < pages && m_.GetYPosById(r) >= m_.GetPageBreak(page)) {
        if (r > groupStart) {
          if (!WriteTable(page, groupStart, r - 1)) return false;
          if (f_.ExportPageBreaks) body_ += "<text:p text:style-name=\"pagebreak\"/>";
        }
        ++page;
        groupStart = r;
        // A page's table is one step of the bar.
        if (f_.progress_) {
          f_.progress_->Tick();
          if (f_.progress_->Terminated()) return false;
        }
      }
    }
  }
  if (groupStart <= lastRow && !WriteTable(page, groupStart, lastRow)) return false;
  if (f_.progress_) f_.progress_->Tick();
  return !(f_.progress_ && f_.progress_->Terminated());
}

// The rows first to last without the empty ones at either end.
bool TfrxODFExport::ContentDocument::WriteTable(int page, int first, int last) {
  while (last >= first && m_.RowEmpty(last)) --last;
  while (first < last && m_.RowEmpty(first)) ++first;
  body_ += "<table:table table:name=\"" + EscAnsi(vuzGet(TfrxTextId::TextPage)) + " " + std::to_string(page + 1) +
           "\" table:style-name=\"ta1\" table:print=\"false\">";
  for (int c = 0; c + 1 < m_.ColumnCount; ++c)
    body_ += "<table:table-column table:style-name=\"co" + columnWidth_[static_cast<std::size_t>(c)] + "\"/>";
  const int pages = m_.GetPagesCount();
  int p = page;
  for (int r = first; r <= last; ++r) {
    // Cancel and Esc are heard within a page of many rows too.
    if (f_.progress_) {
      f_.progress_->HandleMessages();
      if (f_.progress_->Terminated()) return false;
    }
    bool breakRow = false;
    if (f_.ExportPageBreaks && p < pages && m_.GetPageBreak(p) <= m_.GetYPosById(r) && r > first) {
      breakRow = true;
      ++p;
    }
    std::string& out = body_.Buffer();
    out += "<table:table-row table:style-name=\"";
    out += RowStyleOf(m_.GetYPosById(r + 1) - m_.GetYPosById(r), breakRow);
    out += "\">";
    WriteRow(r);
    body_ += "</table:table-row>";
  }
  body_ += "</table:table>";
  return true;
}

// A row's cells: an object at the top-left cell of its block, covered
// cells for the rest of the block, runs of empty cells as one element.
void TfrxODFExport::ContentDocument::WriteRow(int r) {
  int pending = 0, empty = 0;
  for (int c = 0; c + 1 < m_.ColumnCount; ++c) {
    const int id = m_.GetCell(c, r);
    TfrxIEMObject* o = id >= 0 ? m_.GetObjectById(id) : nullptr;
    if (!o) {
      WriteCovered(pending);
      ++empty;
    } else if (o->ExportMark != 0) {
      WriteEmpty(empty);
      ++pending;
    } else {
      WriteEmpty(empty);
      WriteCovered(pending);
      o->ExportMark = 1;
      WriteCell(id, *o);
    }
  }
  WriteEmpty(empty);
  WriteCovered(pending);
}

void TfrxODFExport::ContentDocument::WriteCovered(int& pending) {
  if (pending > 0) {
    std::string& out = body_.Buffer();
    out += "<table:covered-table-cell table:style-name=\"ceb\"";
    if (pending > 1) {
      out += " table:number-columns-repeated=\"";
      AppendInt(out, pending);
      out += '"';
    }
    out += "/>";
  }
  pending = 0;
}

// A run of empty cells is one element that repeats (most of a report's
// grid is empty: this keeps the document small).
void TfrxODFExport::ContentDocument::WriteEmpty(int& empty) {
  std::string& out = body_.Buffer();
  if (empty == 1) out += "<table:table-cell/>";
  if (empty > 1) {
    out += "<table:table-cell table:number-columns-repeated=\"";
    AppendInt(out, empty);
    out += "\"/>";
  }
  empty = 0;
}

void TfrxODFExport::ContentDocument::WriteCell(int id, TfrxIEMObject& o) {
  int c0, r0, sx, sy;
  m_.GetObjectPos(id, c0, r0, sx, sy);
  std::string& out = body_.Buffer();
  out += "<table:table-cell table:style-name=\"ce";
  AppendInt(out, o.StyleId);
  out += '"';
  if (sx > 1 || sy > 1) {
    out += " table:number-columns-spanned=\"";
    AppendInt(out, sx);
    out += "\" table:number-rows-spanned=\"";
    AppendInt(out, sy);
    out += '"';
  }
  if (!o.IsTextObject) {
    body_ += ">";
    WritePicture(o);
  } else {
    WriteCellText(o);
  }
  body_ += "</table:table-cell>";
}

// A text cell's value type and paragraphs: one paragraph per line of the
// text (a final empty line is the text's own line end and is not written),
// a number as a float value, formatting tags as spans.
void TfrxODFExport::ContentDocument::WriteCellText(TfrxIEMObject& o) {
  // The lines' buffers are kept from cell to cell.
  std::size_t count = static_cast<std::size_t>(std::max(0, o.Memo.Count()));
  if (lines_.size() < count) lines_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string& line = lines_[i];
    line.clear();
    for (char16_t ch : o.Memo.Line(static_cast<int>(i)))
      if (ch != u'\r' && ch != u'\n') line += ch;
  }
  while (count > 1 && lines_[count - 1].empty()) --count;
  const auto lines = std::span<const std::u16string>(lines_.data(), count);
  std::string value;
  if (IsNumericStyle(o.CellStyle)) {
    std::u16string all;
    for (const auto& l : lines) all += l;
    value = NumericValue(all, o.CellStyle->DisplayFormat->DecimalSeparator(),
                         o.CellStyle->DisplayFormat->ThousandSeparator());
  }
  if (!value.empty())
    body_.append(" office:value-type=\"float\" office:value=\"").append(value).append("\">");
  else
    body_ += " office:value-type=\"string\">";
  const bool link = value.empty() && !o.URL.empty() && o.URL[0] != '#' && o.URL[0] != '@';
  auto paragraphStart = [&] {
    if (text_) {
      std::string& out = body_.Buffer();
      out += "<text:p text:style-name=\"p";
      AppendInt(out, o.StyleId);
      out += "\">";
    } else {
      body_ += "<text:p>";
    }
    if (link) body_.append("<text:a xlink:href=\"").append(EscAnsi(AnsiString(o.URL))).append("\">");
  };
  auto paragraphEnd = [&] {
    if (link) body_ += "</text:a>";
    body_ += "</text:p>";
  };
  if (o.AllowHTMLTags && value.empty()) {
    std::u16string all;
    for (int i = 0; i < o.Memo.Count(); ++i) all += o.Memo[i] + (i + 1 < o.Memo.Count() ? u"\r\n" : u"");
    const gfx::TFont* font = o.CellStyle ? o.CellStyle->Font.get() : nullptr;
    std::vector<std::string> paragraphs =
        OdfSpanParagraphs(all, font ? font->Color() : gfx::clBlack, font ? font->Style() : gfx::TFontStyles(),
                          [this](gfx::TColor color, gfx::TFontStyles style) { return SpanStyleName(color, style); });
    while (paragraphs.size() > 1 && paragraphs.back().empty()) paragraphs.pop_back();
    for (const auto& p : paragraphs) {
      paragraphStart();
      body_ += p;
      paragraphEnd();
    }
  } else {
    for (const auto& l : lines) {
      paragraphStart();
      bool afterNonSpace = false;
      AppendOdfCellText(body_.Buffer(), l, afterNonSpace, true);
      paragraphEnd();
    }
  }
}

// The picture saved into the package's Pictures folder and framed in the cell.
void TfrxODFExport::ContentDocument::WritePicture(TfrxIEMObject& o) {
  const gfx::TGraphic* graphic = nullptr;
  if (o.HasMetafilePicture() && o.MetafilePicture().Width() >= 1 && o.MetafilePicture().Height() >= 1)
    graphic = &o.MetafilePicture();
  else if (o.GetImage())
    graphic = o.GetImage();
  if (!graphic) return;
  const int n = f_.pictureCount_++;
  const std::string file = "Pic" + std::to_string(n) + "." + f_.pictureExt_;
  SaveGraphicAs(*graphic, rtl::FromNativePath(folder_ + "/Pictures/") + file, f_.PictureType);
  const TfrxRect r = TfrxIEMatrix::GetObjectBounds(o);
  if (text_) body_ += "<text:p>";
  body_ += "<draw:frame draw:z-index=\"0\" draw:name=\"Picture" + std::to_string(n) +
           "\" draw:style-name=\"gr1\" draw:text-style-name=\"P1\" svg:width=\"" + Cm(r.Right - r.Left) +
           "\" svg:height=\"" + Cm(r.Bottom - r.Top) +
           "\" svg:x=\"0cm\" svg:y=\"0cm\"><draw:image xlink:href=\"Pictures/" + file +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" text:anchor-type=\"frame\" xlink:actuate=\"onLoad\"/>"
           "</draw:frame>";
  if (text_) body_ += "</text:p>";
}

void TfrxODFExport::ContentDocument::Save() {
  std::string x = kXmlHead;
  x += "<office:document-content" + NamespaceHeader() + "><office:scripts/><office:font-face-decls>";
  for (const std::string& f : fonts_)
    x += "<style:font-face style:name=\"" + f + "\" svg:font-family=\"&apos;" + f +
         "&apos;\" style:font-pitch=\"variable\"/>";
  x += "</office:font-face-decls><office:automatic-styles>" + styles_ + "</office:automatic-styles><office:body>";
  x += text_ ? "<office:text text:use-soft-page-breaks=\"true\">" : "<office:spreadsheet>";
  const std::string tail =
      std::string(text_ ? "</office:text>" : "</office:spreadsheet>") + "</office:body></office:document-content>";
  body_.Close();
  // The file holds the entry's place and time; its data is head, tables, tail.
  WriteFile(folder_ + "/content.xml", {});
  f_.contentHead_ = std::move(x);
  f_.contentTail_ = tail;
}

void TfrxODFExport::WriteContentXml(const std::string& folder) {
  ContentDocument content(*this, folder);
  content.CollectFonts();
  content.WriteStyles();
  if (!content.WriteTables()) return;
  content.Save();
}

// ---------------------------------------------------------------- the two kinds

TfrxODSExport::TfrxODSExport(rtl::TComponent* owner) : TfrxODFExport(owner) {
  vuzLoadExportResources();
  SetKind("spreadsheet");
  FileFilter = vuzResources().Get("ODSExportFilter");
  DefaultExt = vuzGet(TfrxTextId::OdsExtension);
}
AnsiString TfrxODSExport::GetDescription() const { return vuzResources().Get("ODSExport"); }

TfrxODTExport::TfrxODTExport(rtl::TComponent* owner) : TfrxODFExport(owner) {
  vuzLoadExportResources();
  SetKind("text");
  FileFilter = vuzResources().Get("ODTExportFilter");
  DefaultExt = vuzGet(TfrxTextId::OdtExtension);
}
AnsiString TfrxODTExport::GetDescription() const { return vuzResources().Get("ODTExport"); }

// ---------------------------------------------------------------- published properties

const rtl::TClassInfo& TfrxODFExport::StaticClass() {
  using F = TfrxODFExport;
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<F>("TfrxODFExport", &TfrxCustomExportFilter::StaticClass())
          .Enum(
              "PictureType", vuzPictureTypeEnum(), [](const F& f) { return f.PictureType; },
              [](F& f, TfrxPictureType v) { f.PictureType = v; })
          .Property(
              "ExportStyles", [](const F& f) { return f.ExportStyles; }, [](F& f, bool v) { f.ExportStyles = v; })
          .Property(
              "ExportPageBreaks", [](const F& f) { return f.ExportPageBreaks; },
              [](F& f, bool v) { f.ExportPageBreaks = v; })
          .Property(
              "OpenAfterExport", [](const F& f) { return f.OpenAfterExport; },
              [](F& f, bool v) { f.OpenAfterExport = v; })
          .Property(
              "Wysiwyg", [](const F& f) { return f.Wysiwyg; }, [](F& f, bool v) { f.Wysiwyg = v; })
          .Property(
              "Background", [](const F& f) { return f.Background; }, [](F& f, bool v) { f.Background = v; })
          .Property(
              "EmptyLines", [](const F& f) { return f.EmptyLines; }, [](F& f, bool v) { f.EmptyLines = v; })
          .Property(
              "SingleSheet", [](const F& f) { return f.SingleSheet; }, [](F& f, bool v) { f.SingleSheet = v; })
          .Property(
              "Creator", [](const F& f) { return f.Creator; }, [](F& f, const AnsiString& v) { f.Creator = v; })
          .Property(
              "Language", [](const F& f) { return f.Language; }, [](F& f, const AnsiString& v) { f.Language = v; })
          .Property(
              "SuppressPageHeadersFooters", [](const F& f) { return f.SuppressPageHeadersFooters; },
              [](F& f, bool v) { f.SuppressPageHeadersFooters = v; })
          .Build();
  return info;
}

const rtl::TClassInfo& TfrxODSExport::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxODSExport>("TfrxODSExport", &TfrxODFExport::StaticClass()).Creatable().Build();
  return info;
}

const rtl::TClassInfo& TfrxODTExport::StaticClass() {
  static const rtl::TClassInfo info =
      rtl::TClassBuilder<TfrxODTExport>("TfrxODTExport", &TfrxODFExport::StaticClass()).Creatable().Build();
  return info;
}

void vuzExportODFStartup() {
  rtl::RegisterClass<TfrxODSExport>("TfrxODSExport");
  rtl::RegisterClass<TfrxODTExport>("TfrxODTExport");
}

}  // namespace report
