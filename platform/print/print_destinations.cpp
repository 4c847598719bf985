/*
 * Talks to the CUPS server through the lazily loaded library: it lists printers, describes one
 * printer's papers, trays and job settings, and submits jobs. Each public call builds its own
 * destination list (DestList) and, where needed, the destination's capabilities (DestInfo), and
 * their destructors free both on every return. Most requests go over the library's shared default
 * connection, while the name-localizing ones use a Connection of their own. QueryDestination fills
 * a TDestination in an order the later steps depend on: media, default media, trays, then
 * ReadSettings, which builds its menus from those lists. Failures come back as text for the user,
 * and PrintStatusText turns IPP status codes into sentences.
 */
#include "platform/print/print_destinations.h"

// literals: utf-8 -- the texts of this unit reach its callers in UTF-8, as
// the printers' names CUPS gives do; the callers convert at their edge.

#include <cups/cups.h>

#include <mutex>

#include "platform/print/cups_library_p.h"
#include "platform/print/ppd_choices_p.h"
#include "platform/print/shown_names_p.h"

namespace print {

namespace {

// Taken only by SetServer in this file.
std::mutex serverLock;

// The destination list of one look-up, freed on every path.
struct DestList {
  cups_dest_t* dests = nullptr;
  int count = 0;
  // The list is fetched once, in the constructor, and Find searches only that snapshot.
  DestList() { count = ZARNIK_CUPS(cupsGetDests2)(CUPS_HTTP_DEFAULT, &dests); }
  ~DestList() { ZARNIK_CUPS(cupsFreeDests)(count, dests); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  cups_dest_t* Find(const std::string& name) const {
    // A null instance asks for the printer's main destination, not one of its named instances.
    return ZARNIK_CUPS(cupsGetDest)(name.c_str(), nullptr, count, dests);
  }
};

// A connection of our own to the server, for the names people see. The
// library's shared default connection (CUPS_HTTP_DEFAULT) serves every other
// call, but the localizing ones refuse it and answer nothing, so the bare
// keywords would reach the user.
struct Connection {
  http_t* http = nullptr;
  // Connects to the server and port the library itself would use, with its encryption setting,
  // blocking, and waiting up to 30000 ms; a failed connect leaves http null.
  Connection()
      : http(ZARNIK_CUPS(httpConnect2)(ZARNIK_CUPS(cupsServer)(), ZARNIK_CUPS(ippPort)(), nullptr, AF_UNSPEC,
                                       ZARNIK_CUPS(cupsEncryption)(), 1, 30000, nullptr)) {}
  ~Connection() {
    if (http) ZARNIK_CUPS(httpClose)(http);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // When connecting failed, the shared connection stands in, so the callers need no null check.
  http_t* Get() const { return http ? http : CUPS_HTTP_DEFAULT; }
};

struct DestInfo {
  cups_dinfo_t* info = nullptr;
  // Null when the printer does not answer; every caller checks info before going on.
  explicit DestInfo(cups_dest_t* dest) : info(ZARNIK_CUPS(cupsCopyDestInfo)(CUPS_HTTP_DEFAULT, dest)) {}
  ~DestInfo() {
    if (info) ZARNIK_CUPS(cupsFreeDestInfo)(info);
  }
  DestInfo(const DestInfo&) = delete;
  DestInfo& operator=(const DestInfo&) = delete;
};

// Library calls may return null; this turns that into an empty string, so the result can be
// compared and joined.
std::string Str(const char* s) { return s ? s : ""; }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Whether the server answers at all: a destination missing from the list
// of a server that does not answer is not missing.
bool ServerAnswers() {
  // A throwaway connection, opened only to see whether connecting succeeds, and closed on return.
  const Connection connection;
  return connection.http != nullptr;
}

// Why a destination cannot be used when the list lacks it.
std::string NotListed(const std::string& name) {
  // With the server down, the user gets the service-unavailable sentence instead of being told
  // that the printer was not found.
  if (!ServerAnswers()) return PrintStatusText(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
  return "Принтер " + Quoted(name) + " не найден";
}

// The reason of the last failed request of this thread.
std::string LastReason() { return PrintStatusText(ZARNIK_CUPS(cupsLastError)()); }

// Where the names people see come from: the queue's PPD, and CUPS's texts
// asked over a connection of our own.
struct Names {
  // Borrowed from the Connection in QueryDestination, which must outlive this struct.
  http_t* http;
  // Every list in it is empty when the server sent no PPD for the queue.
  TPpdChoices ppd;
};

TMedia MediaOf(const Names& names, cups_dest_t* dest, cups_dinfo_t* info, cups_size_t& size) {
  TMedia m;
  // The media keyword, which is also the value the media setting sends.
  m.Name = size.media;
  // CUPS measures in hundredths of a millimetre.
  m.WidthMM = size.width / 100.0;
  m.HeightMM = size.length / 100.0;
  // Margins use the same unit, so a left of 635 gives 6.35 mm.
  m.LeftMM = size.left / 100.0;
  m.TopMM = size.top / 100.0;
  m.RightMM = size.right / 100.0;
  m.BottomMM = size.bottom / 100.0;
  const std::string cupsText =
      Str(ZARNIK_CUPS(cupsLocalizeDestMedia)(names.http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size));
  // ShownMediaName gets all three sources: the keyword, the PPD page size that FindPageSize picks
  // for this name and size, and CUPS's localized text, which is empty when CUPS gave none.
  m.DisplayName = ShownMediaName(m.Name, FindPageSize(names.ppd.PageSizes, m.Name, m.WidthMM, m.HeightMM), cupsText);
  return m;
}

void ReadResolution(cups_dest_t* dest, cups_dinfo_t* info, TDestination& out) {
  // The default resolution is read first; when there is none, the first supported value is used.
  ipp_attribute_t* res = ZARNIK_CUPS(cupsFindDestDefault)(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  if (!res) res = ZARNIK_CUPS(cupsFindDestSupported)(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  // When nothing usable is found, DpiX and DpiY keep their defaults from the reset TDestination.
  if (!res || ZARNIK_CUPS(ippGetValueTag)(res) != IPP_TAG_RESOLUTION) return;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  // Only the first value (index 0) is read.
  int x = ZARNIK_CUPS(ippGetResolution)(res, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    // Dots per centimetre become dots per inch, rounded: 118 dpcm gives 118 * 2.54 + 0.5 = 300.22,
    // so 300 dpi.
    x = static_cast<int>(x * 2.54 + 0.5);
    y = static_cast<int>(y * 2.54 + 0.5);
  }
  out.DpiX = x;
  out.DpiY = y;
}

void ReadTrays(const Names& names, cups_dest_t* dest, cups_dinfo_t* info, TDestination& out) {
  ipp_attribute_t* sources = ZARNIK_CUPS(cupsFindDestSupported)(CUPS_HTTP_DEFAULT, dest, info, "media-source");
  // A missing attribute gives no trays, yet the default tray is still looked up below.
  const int count = sources ? ZARNIK_CUPS(ippGetCount)(sources) : 0;
  for (int i = 0; i < count; ++i) {
    TTray t;
    t.Keyword = Str(ZARNIK_CUPS(ippGetString)(sources, i, nullptr));
    // An empty keyword is skipped, but i still counts it, so FindInputSlot gets the source's
    // position among all of them.
    if (t.Keyword.empty()) continue;
    const std::string cupsText =
        Str(ZARNIK_CUPS(cupsLocalizeDestValue)(names.http, dest, info, "media-source", t.Keyword.c_str()));
    // FindInputSlot is given the tray's position and the number of sources as well as its keyword.
    const TPpdChoice* slot =
        FindInputSlot(names.ppd.InputSlots, t.Keyword, static_cast<std::size_t>(i), static_cast<std::size_t>(count));
    t.DisplayName = ShownTrayName(t.Keyword, slot, cupsText);
    out.Trays.push_back(t);
  }
  // The default is read whether or not it is among the trays listed.
  if (ipp_attribute_t* d = ZARNIK_CUPS(cupsFindDestDefault)(CUPS_HTTP_DEFAULT, dest, info, "media-source"))
    out.DefaultTray = Str(ZARNIK_CUPS(ippGetString)(d, 0, nullptr));
}

// The text CUPS has for an option or a value, empty when it only repeats it.
std::string Localized(const char* text, const std::string& same) {
  const std::string t = Str(text);
  // "sides" localized as "sides" gives an empty text, so callers can tell that no translation
  // exists.
  return t == same ? std::string() : t;
}

// An IPP value as a job option sends it: keywords as they are, enums and
// integers in decimal, resolutions as "300dpi" or "600x300dpi".
std::string ValueText(ipp_attribute_t* attr, int index) {
  switch (ZARNIK_CUPS(ippGetValueTag)(attr)) {
    case IPP_TAG_ENUM:
    case IPP_TAG_INTEGER: return std::to_string(ZARNIK_CUPS(ippGetInteger)(attr, index));
    case IPP_TAG_RESOLUTION: {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      const int x = ZARNIK_CUPS(ippGetResolution)(attr, index, &y, &units);
      const std::string unit = units == IPP_RES_PER_CM ? "dpcm" : "dpi";
      // 600 by 600 dpi gives "600dpi" and 600 by 300 gives "600x300dpi"; unlike ReadResolution,
      // per-centimetre values stay in "dpcm".
      return x == y ? std::to_string(x) + unit : std::to_string(x) + "x" + std::to_string(y) + unit;
    }
    // Keywords and other string values; a value with no string gives an empty text, which the
    // callers skip.
    default: return Str(ZARNIK_CUPS(ippGetString)(attr, index, nullptr));
  }
}

// An IPP job attribute the destination offers with two choices or more.
void AddIppSetting(const Names& names, cups_dest_t* dest, cups_dinfo_t* info, const char* keyword,
                   std::vector<TSetting>& out) {
  ipp_attribute_t* supported = ZARNIK_CUPS(cupsFindDestSupported)(CUPS_HTTP_DEFAULT, dest, info, keyword);
  // With fewer than two supported values there is nothing to choose.
  if (!supported || ZARNIK_CUPS(ippGetCount)(supported) < 2) return;
  TSetting setting{
      keyword, Localized(ZARNIK_CUPS(cupsLocalizeDestOption)(names.http, dest, info, keyword), keyword), {}, {}};
  for (int i = 0; i < ZARNIK_CUPS(ippGetCount)(supported); ++i) {
    const std::string value = ValueText(supported, i);
    if (value.empty()) continue;
    setting.Choices.push_back(
        {value, Localized(ZARNIK_CUPS(cupsLocalizeDestValue)(names.http, dest, info, keyword, value.c_str()), value)});
  }
  // Default stays empty when the destination states none.
  if (ipp_attribute_t* def = ZARNIK_CUPS(cupsFindDestDefault)(CUPS_HTTP_DEFAULT, dest, info, keyword))
    setting.Default = ValueText(def, 0);
  // Checked again because empty values were skipped and may have left fewer than two choices.
  if (setting.Choices.size() >= 2) out.push_back(std::move(setting));
}

void ReadSettings(const Names& names, cups_dest_t* dest, cups_dinfo_t* info, TDestination& out) {
  // Built from out.Media and out.DefaultMedia, so it must run after QueryDestination has read the
  // papers and their default.
  TSetting media{"media",
                 Localized(ZARNIK_CUPS(cupsLocalizeDestOption)(names.http, dest, info, "media"), "media"),
                 {},
                 out.DefaultMedia};
  for (const TMedia& m : out.Media) media.Choices.push_back({m.Name, m.DisplayName});
  // One paper or none gives no menu; the same holds for trays below.
  if (media.Choices.size() >= 2) out.Settings.push_back(std::move(media));
  TSetting trays{"media-source",
                 Localized(ZARNIK_CUPS(cupsLocalizeDestOption)(names.http, dest, info, "media-source"), "media-source"),
                 {},
                 out.DefaultTray};
  for (const TTray& t : out.Trays) trays.Choices.push_back({t.Keyword, t.DisplayName});
  if (trays.Choices.size() >= 2) out.Settings.push_back(std::move(trays));
  // Each of these attributes becomes a setting only when the destination offers two usable values
  // or more.
  for (const char* keyword :
       {"sides", "print-color-mode", "print-quality", "printer-resolution", "media-type", "output-bin"})
    AddIppSetting(names, dest, info, keyword, out.Settings);
  // Added without a count check: AddOtherOptions has already dropped PPD options with fewer than
  // two choices.
  for (const TPpdOption& o : names.ppd.Others) {
    TSetting setting{o.Name, o.Text, {}, o.Default};
    // A choice text that only repeats its name is blanked, as Localized does for the IPP values.
    for (const TPpdChoice& c : o.Choices) setting.Choices.push_back({c.Name, c.Text == c.Name ? "" : c.Text});
    out.Settings.push_back(std::move(setting));
  }
}

// Where the destination's jobs go, as the print dialog shows it.
std::string DeviceOf(cups_dest_t* dest) {
  // When the destination's options carry a device-uri, ShownDeviceUri gives the form that is
  // shown.
  const std::string device = Str(ZARNIK_CUPS(cupsGetOption)("device-uri", dest->num_options, dest->options));
  if (!device.empty()) return ShownDeviceUri(device);
  const std::string uri = Str(ZARNIK_CUPS(cupsGetOption)("printer-uri-supported", dest->num_options, dest->options));
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // Otherwise the host part of the printer's URI is used; HTTP_URI_STATUS_OK and the values above
  // it mean the URI was split.
  if (!uri.empty() &&
      ZARNIK_CUPS(httpSeparateURI)(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                                   sizeof host, &port, resource, sizeof resource) >= HTTP_URI_STATUS_OK)
    return host;
  // The last fallback is the server's name.
  return Str(ZARNIK_CUPS(cupsServer)());
}

}  // namespace

void SetServer(const std::string& server) {
  std::lock_guard<std::mutex> lock(serverLock);
  // An empty name passes null, which restores the library's default server; later connections,
  // Connection's included, follow the choice.
  ZARNIK_CUPS(cupsSetServer)(server.empty() ? nullptr : server.c_str());
}

std::vector<std::string> DestinationNames(std::string* defaultName) {
  DestList list;
  std::vector<std::string> names;
  // Cleared first, so the caller gets an empty default when no destination is marked default.
  if (defaultName) defaultName->clear();
  for (int i = 0; i < list.count; ++i) {
    if (list.dests[i].instance) continue;  // instances share their printer's name
    names.emplace_back(list.dests[i].name);
    // When more than one destination is marked default, the last one wins.
    if (defaultName && list.dests[i].is_default) *defaultName = list.dests[i].name;
  }
  return names;
}

bool QueryDestination(const std::string& name, TDestination& out, std::string& error) {
  // Reset first, so a failed query never leaves values from an earlier one in out.
  out = TDestination{};
  DestList list;
  cups_dest_t* dest = list.Find(name);
  if (!dest) {
    error = NotListed(name);
    return false;
  }
  DestInfo info(dest);
  if (!info.info) {
    // LastReason is read right after the failed cupsCopyDestInfo, before any other request of this
    // thread can replace the library's last error.
    error = "Принтер " + Quoted(name) + " не отвечает. " + LastReason();
    return false;
  }
  const Connection connection;
  // ReadPpdChoices fetches the queue's PPD over the same connection; names borrows that
  // connection, so connection must outlive names, and it does, being declared first in this scope.
  const Names names{connection.Get(), ReadPpdChoices(connection.Get(), name)};
  out.Name = name;
  out.Info = Str(ZARNIK_CUPS(cupsGetOption)("printer-info", dest->num_options, dest->options));
  out.IsDefault = dest->is_default != 0;
  out.Device = DeviceOf(dest);
  ReadResolution(dest, info.info, out);

  // Entries that cupsGetDestMediaByIndex cannot fill are skipped, so Media may hold fewer than
  // count.
  const int count = ZARNIK_CUPS(cupsGetDestMediaCount)(CUPS_HTTP_DEFAULT, dest, info.info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    if (ZARNIK_CUPS(cupsGetDestMediaByIndex)(CUPS_HTTP_DEFAULT, dest, info.info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
      out.Media.push_back(MediaOf(names, dest, info.info, size));
  }
  // The server's own default first: the library's fallback follows the
  // client's locale, not the printer.
  cups_size_t def{};
  bool haveDefault = false;
  if (ipp_attribute_t* md = ZARNIK_CUPS(cupsFindDestDefault)(CUPS_HTTP_DEFAULT, dest, info.info, "media")) {
    const char* keyword = ZARNIK_CUPS(ippGetString)(md, 0, nullptr);
    // A default keyword that does not resolve to a size falls through to the library's default
    // below.
    haveDefault = keyword && ZARNIK_CUPS(cupsGetDestMediaByName)(CUPS_HTTP_DEFAULT, dest, info.info, keyword,
                                                                 CUPS_MEDIA_FLAGS_DEFAULT, &def);
  }
  if (!haveDefault)
    haveDefault =
        ZARNIK_CUPS(cupsGetDestMediaDefault)(CUPS_HTTP_DEFAULT, dest, info.info, CUPS_MEDIA_FLAGS_DEFAULT, &def);
  if (haveDefault) {
    out.DefaultMedia = def.media;
    bool listed = false;
    // A default missing from the list is appended, so the media menu can show it as a choice.
    for (const TMedia& m : out.Media) listed = listed || m.Name == out.DefaultMedia;
    if (!listed) out.Media.push_back(MediaOf(names, dest, info.info, def));
  }
  // Trays come after the papers, and ReadSettings comes last because it reads Media, DefaultMedia,
  // Trays and DefaultTray.
  ReadTrays(names, dest, info.info, out);
  // Only long-edge two-sided printing is asked about.
  out.CanDuplex =
      ZARNIK_CUPS(cupsCheckDestSupported)(CUPS_HTTP_DEFAULT, dest, info.info, "sides", kTwoSidedLongEdge) != 0;
  if (ipp_attribute_t* sides = ZARNIK_CUPS(cupsFindDestDefault)(CUPS_HTTP_DEFAULT, dest, info.info, "sides"))
    out.DefaultSides = Str(ZARNIK_CUPS(ippGetString)(sides, 0, nullptr));
  ReadSettings(names, dest, info.info, out);
  return true;
}

// Returns the new job's number, or 0 with error set.
int SubmitJob(const std::string& destination, const TJob& job, std::string_view document, std::string& error) {
  DestList list;
  cups_dest_t* dest = list.Find(destination);
  if (!dest) {
    error = NotListed(destination);
    return 0;
  }
  DestInfo info(dest);
  if (!info.info) {
    error = "Принтер " + Quoted(destination) + " не отвечает. " + LastReason();
    return 0;
  }
  cups_option_t* options = nullptr;
  int n = 0;
  // A copy count of 0 or below is sent as 1.
  n = ZARNIK_CUPS(cupsAddIntegerOption)("copies", job.Copies > 0 ? job.Copies : 1, n, &options);
  // A raw job's bytes are the printer's own language, but the queue may
  // still pick paper, tray and sides for it.
  if (!job.Media.empty()) n = ZARNIK_CUPS(cupsAddOption)("media", job.Media.c_str(), n, &options);
  if (!job.Tray.empty()) n = ZARNIK_CUPS(cupsAddOption)("media-source", job.Tray.c_str(), n, &options);
  if (!job.Sides.empty()) n = ZARNIK_CUPS(cupsAddOption)("sides", job.Sides.c_str(), n, &options);
  // Empty keys or values are skipped. cupsAddOption replaces an option already added under the
  // same name, so an entry here keyed "media" wins over job.Media.
  for (const auto& [keyword, value] : job.Options)
    if (!keyword.empty() && !value.empty()) n = ZARNIK_CUPS(cupsAddOption)(keyword.c_str(), value.c_str(), n, &options);
  // Page ranges and collation are sent only with PDF jobs.
  if (!job.Raw) {
    if (!job.PageRanges.empty()) n = ZARNIK_CUPS(cupsAddOption)("page-ranges", job.PageRanges.c_str(), n, &options);
    n = ZARNIK_CUPS(cupsAddOption)(
        "multiple-document-handling",
        job.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies", n, &options);
    n = ZARNIK_CUPS(cupsAddOption)("collate", job.Collate ? "true" : "false", n, &options);
  }
  int jobId = 0;
  const char* title = job.Title.c_str();
  ipp_status_t status = ZARNIK_CUPS(cupsCreateDestJob)(CUPS_HTTP_DEFAULT, dest, info.info, &jobId, title, n, options);
  // Statuses up to IPP_STATUS_OK_CONFLICTING are kinds of success; the job number must also be
  // positive.
  if (status > IPP_STATUS_OK_CONFLICTING || jobId <= 0) {
    error = "Не могу создать задание печати на принтере " + Quoted(destination) + ". " + LastReason();
    // Freed here because this path returns before the later free.
    ZARNIK_CUPS(cupsFreeOptions)(n, options);
    return 0;
  }
  const char* format = job.Raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  // The final 1 marks this as the job's last document; HTTP_STATUS_CONTINUE means the server is
  // waiting for the data.
  bool ok = ZARNIK_CUPS(cupsStartDestDocument)(CUPS_HTTP_DEFAULT, dest, info.info, jobId, title, format, n, options,
                                               1) == HTTP_STATUS_CONTINUE;
  // An empty document sends no data, and the document is still finished.
  if (ok && !document.empty())
    ok = ZARNIK_CUPS(cupsWriteRequestData)(CUPS_HTTP_DEFAULT, document.data(), document.size()) == HTTP_STATUS_CONTINUE;
  // Always called once the document was started, even after a failed write, so the request on the
  // shared connection is closed before the cancel below.
  const ipp_status_t finished = ZARNIK_CUPS(cupsFinishDestDocument)(CUPS_HTTP_DEFAULT, dest, info.info);
  ZARNIK_CUPS(cupsFreeOptions)(n, options);
  if (!ok || finished > IPP_STATUS_OK_CONFLICTING) {
    error = "Не могу передать документ на принтер " + Quoted(destination) + ". " + LastReason();
    // A job that got no complete document is cancelled, so it does not stay in the queue.
    ZARNIK_CUPS(cupsCancelDestJob)(CUPS_HTTP_DEFAULT, dest, jobId);
    return 0;
  }
  return jobId;
}

std::string PrintStatusText(int status) {
  struct Text {
    int status;
    const char* text;
  };
  // Worded for the person at the desk, like the program's other texts.
  static const Text texts[] = {
      {IPP_STATUS_ERROR_BAD_REQUEST, "Сервер печати не понял запрос"},
      {IPP_STATUS_ERROR_FORBIDDEN, "Печать на этом принтере запрещена"},
      {IPP_STATUS_ERROR_NOT_AUTHENTICATED, "Сервер печати требует войти под своим именем"},
      {IPP_STATUS_ERROR_NOT_AUTHORIZED, "Нет прав на это действие"},
      {IPP_STATUS_ERROR_NOT_POSSIBLE, "Принтер не может выполнить запрос"},
      {IPP_STATUS_ERROR_TIMEOUT, "Время ожидания истекло"},
      {IPP_STATUS_ERROR_NOT_FOUND, "Принтер или задание не найдены"},
      {IPP_STATUS_ERROR_GONE, "Принтер или задание больше не существуют"},
      {IPP_STATUS_ERROR_REQUEST_ENTITY, "Документ слишком большой для принтера"},
      {IPP_STATUS_ERROR_REQUEST_VALUE, "Значение в запросе слишком длинное"},
      {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, "Принтер не поддерживает формат документа"},
      {IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "Принтер не поддерживает выбранные настройки печати"},
      {IPP_STATUS_ERROR_URI_SCHEME, "Способ подключения принтера не поддерживается"},
      {IPP_STATUS_ERROR_CHARSET, "Кодировка текста не поддерживается"},
      {IPP_STATUS_ERROR_CONFLICTING, "Выбранные настройки печати несовместимы"},
      {IPP_STATUS_ERROR_COMPRESSION_NOT_SUPPORTED, "Сжатие документа не поддерживается"},
      {IPP_STATUS_ERROR_COMPRESSION_ERROR, "Сжатый документ повреждён"},
      {IPP_STATUS_ERROR_DOCUMENT_FORMAT_ERROR, "Документ повреждён"},
      {IPP_STATUS_ERROR_DOCUMENT_ACCESS, "Принтер не может получить документ"},
      {IPP_STATUS_ERROR_ATTRIBUTES_NOT_SETTABLE, "Эти настройки нельзя изменить"},
      {IPP_STATUS_ERROR_IGNORED_ALL_SUBSCRIPTIONS, "Подписки на события отклонены"},
      {IPP_STATUS_ERROR_TOO_MANY_SUBSCRIPTIONS, "Слишком много подписок на события"},
      {IPP_STATUS_ERROR_IGNORED_ALL_NOTIFICATIONS, "Уведомления отклонены"},
      {IPP_STATUS_ERROR_PRINT_SUPPORT_FILE_NOT_FOUND, "Не найден вспомогательный файл принтера"},
      {IPP_STATUS_ERROR_DOCUMENT_PASSWORD, "Неверный пароль документа"},
      {IPP_STATUS_ERROR_DOCUMENT_PERMISSION, "Печать этого документа запрещена"},
      {IPP_STATUS_ERROR_DOCUMENT_SECURITY, "Защита документа не позволяет его напечатать"},
      {IPP_STATUS_ERROR_DOCUMENT_UNPRINTABLE, "Документ нельзя напечатать"},
      {IPP_STATUS_ERROR_ACCOUNT_INFO_NEEDED, "Принтер требует учётные данные"},
      {IPP_STATUS_ERROR_ACCOUNT_CLOSED, "Учётная запись закрыта"},
      {IPP_STATUS_ERROR_ACCOUNT_LIMIT_REACHED, "Исчерпан лимит печати"},
      {IPP_STATUS_ERROR_ACCOUNT_AUTHORIZATION_FAILED, "Учётная запись не подтверждена"},
      {IPP_STATUS_ERROR_NOT_FETCHABLE, "Документ недоступен принтеру"},
      {IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED, "Принтер требует учётные данные"},
      {IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED, "Учётная запись закрыта"},
      {IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED, "Исчерпан лимит печати"},
      {IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED, "Учётная запись не подтверждена"},
      {IPP_STATUS_ERROR_INTERNAL, "Внутренняя ошибка сервера печати"},
      {IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED, "Принтер не поддерживает это действие"},
      {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Сервер печати не отвечает"},
      {IPP_STATUS_ERROR_VERSION_NOT_SUPPORTED, "Версия протокола печати не поддерживается"},
      {IPP_STATUS_ERROR_DEVICE, "Ошибка принтера"},
      {IPP_STATUS_ERROR_TEMPORARY, "Временная ошибка принтера, повторите печать позже"},
      {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, "Принтер не принимает задания"},
      {IPP_STATUS_ERROR_BUSY, "Принтер занят, повторите печать позже"},
      {IPP_STATUS_ERROR_JOB_CANCELED, "Задание отменено"},
      {IPP_STATUS_ERROR_MULTIPLE_JOBS_NOT_SUPPORTED, "Принтер не принимает несколько документов в одном задании"},
      {IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED, "Принтер отключён"},
      {IPP_STATUS_ERROR_TOO_MANY_JOBS, "Слишком много заданий в очереди"},
      {IPP_STATUS_ERROR_TOO_MANY_DOCUMENTS, "Слишком много документов в задании"},
      {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, "Вход на сервер печати отменён"},
      {IPP_STATUS_ERROR_CUPS_PKI, "Не удалось установить защищённое соединение с сервером печати"},
      {IPP_STATUS_ERROR_CUPS_UPGRADE_REQUIRED, "Сервер печати требует защищённого соединения"},
  };
  // The table is searched in order; several CUPS-specific codes share the texts of the standard
  // ones.
  for (const Text& t : texts)
    if (t.status == status) return t.text;
  // Any other code gets a general sentence with its number, so status 1234 ends with "(код 1234)".
  return "Ошибка сервера печати (код " + std::to_string(status) + ")";
}

}  // namespace print
