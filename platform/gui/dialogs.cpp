#include "platform/gui/dialogs.h"

#include <sys/stat.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/answering.h"
#include "platform/gui/application.h"
#include "platform/gui/forms.h"
#include "platform/gui/qt_bridge_p.h"
#include "platform/rtl/files.h"

namespace gui {

using namespace rtl::literals;

namespace {
DialogScript* currentScript = nullptr;

// The button texts of the Russian desktop the program was written for.
AnsiString ButtonText(int id) {
  switch (id) {
    case IDOK: return "ОК"_cp;
    case IDCANCEL: return "Отмена"_cp;
    case IDABORT: return "Прервать"_cp;
    case IDRETRY: return "Повторить"_cp;
    case IDIGNORE: return "Пропустить"_cp;
    case IDYES: return "Да"_cp;
    case IDNO: return "Нет"_cp;
    default: return "?";
  }
}

constexpr QChar kBreakOpportunity(0x200B);  // zero width space

// A word longer than a line of the box (a file's path has no blank, and a
// name alone may take 255 bytes) would be cut at the box's edge: within such
// a word every character may end a line, so the box wraps it as it wraps the
// words.
QString WrappableText(const QString& text) {
  constexpr qsizetype kLongWord = 30;
  QString out;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i].isSpace()) {
      out += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const bool longWord = end - i > kLongWord;
    for (; i < end; ++i) {
      out += text[i];
      // Never inside a surrogate pair.
      if (longWord && i + 1 < end && !text[i].isHighSurrogate()) out += kBreakOpportunity;
    }
  }
  return out;
}

// The width the window manager's title bar needs to show the title whole.
// The frame draws the title in a font of its own, bold as a rule, and most
// often in the desktop's sans-serif face rather than the program's: the
// wider of the two faces, bold, at the size of the program's title font.
// Beside the title go the frame's icon and its minimise, maximise and close
// buttons, each about a line of the title high, the padding around them and
// the frame's borders, and the title's own padding: as much again as two
// more buttons (measured under openbox, whose title is cut short before).
int TitleBarWidth(const QString& title) {
  QFont own = QApplication::font("QMdiSubWindowTitleBar");
  own.setBold(true);
  QFont desktop(QStringLiteral("Sans"));
  desktop.setPointSizeF(own.pointSizeF());
  desktop.setBold(true);
  int width = 0;
  for (const QFont& font : {own, desktop}) {
    const QFontMetrics metrics(font);
    constexpr int kFrameParts = 6;
    width = std::max(width, metrics.horizontalAdvance(title) + kFrameParts * (metrics.height() + 8));
  }
  return width;
}

// The box that wraps long words; a copy of its text (Ctrl+C) leaves the
// invisible break opportunities out.
class WrappingMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    QMessageBox::keyPressEvent(e);
    if (e == QKeySequence::Copy)
      if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(clipboard->text().remove(kBreakOpportunity));
  }
};
}  // namespace

bool UserCanAnswer() {
  if (DialogScript::Current()) return true;
  detail::EnsureQtApp();
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

namespace {
// The line a window nobody could answer leaves on the error output.
AnsiString NotOpened(const AnsiString& caption) { return "Нет экрана: окно \""_cp + caption + "\" не открыто"_cp; }
}  // namespace

bool TellErrorOutputIfNobodyAnswers(const AnsiString& text) {
  if (UserCanAnswer()) return false;
  const std::string line = rtl::NativeText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return true;
}

TModalResult ShowModalWhereAnswered(TForm& form) {
  if (TellErrorOutputIfNobodyAnswers(NotOpened(form.Caption()))) return mrCancel;
  return form.ShowModal();
}

namespace {
bool answerForNobody = false;
}  // namespace

void AnswerForNobodyWhereNoDisplay(bool on) { answerForNobody = on; }

bool detail::AnswerForNobody() { return answerForNobody && !UserCanAnswer(); }

int MessageBoxCancelAnswer(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

namespace {
// The box of MessageBox. Esc answers No in a box of Yes and No: without an
// escape button the toolkit's box ignores Esc, so a user who declined a
// question with Esc found it still open, and the next Enter answered it.
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  if (DialogScript* s = DialogScript::Current()) {
    MessageBoxRecord rec;
    rec.Text = text;
    rec.Caption = caption;
    rec.Flags = flags;
    return s->TakeMessageBox(rec);
  }
  if (detail::AnswerForNobody()) {
    TellErrorOutputIfNobodyAnswers(text);
    // Trying again changes nothing when nobody can act meanwhile: a retry
    // loop would spin for ever.
    const int answer = MessageBoxDefault(flags);
    return answer == IDRETRY ? MessageBoxCancelAnswer(flags) : answer;
  }
  detail::EnsureQtApp();
  WrappingMessageBox box;
  // Messages often name a file: a name's characters 1251 lacks are shown
  // as themselves, not as the bytes the program keeps them in.
  box.setWindowTitle(QString::fromStdString(rtl::NativeText(caption)));
  box.setTextFormat(Qt::PlainText);
  box.setText(WrappableText(QString::fromStdString(rtl::NativeText(text))));
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  if (flags & (MB_TASKMODAL | MB_SYSTEMMODAL)) box.setWindowModality(Qt::ApplicationModal);
  std::map<QAbstractButton*, int> ids;
  int def = MessageBoxDefault(flags);
  QPushButton* escape = nullptr;
  for (int id : MessageBoxButtons(flags)) {
    QPushButton* b = box.addButton(detail::ToQ(ButtonText(id)), QMessageBox::ActionRole);
    ids[b] = id;
    if (id == def) box.setDefaultButton(b);
    if (id == IDCANCEL || (id == IDOK && (flags & MB_TYPEMASK) == MB_OK) ||
        (id == IDNO && (flags & MB_TYPEMASK) == MB_YESNO))
      escape = b;
  }
  if (escape) box.setEscapeButton(escape);
  // The box is at least as wide as its title needs (the toolkit sizes it by
  // its text and buttons alone, and a frame cuts a longer title short),
  // within the screen: a row of that width with nothing in it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    int width = TitleBarWidth(box.windowTitle());
    if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(std::max(0, width - margins.left() - margins.right()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  Application->ExecDialog(box);
  // The program is ending (a termination signal): whatever was on the box,
  // it counts as cancelled.
  if (Application->Terminated()) return MessageBoxCancelAnswer(flags);
  auto it = ids.find(box.clickedButton());
  if (it != ids.end()) return it->second;
  return escape ? ids[escape] : def;
}
}  // namespace

int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  return ShowMessageBox(text, caption, flags);
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  // The dialog's captions and the button sets map onto the message box.
  static const AnsiString captions[] = {"Предупреждение"_cp, "Ошибка"_cp, "Информация"_cp, "Подтверждение"_cp, ""};
  unsigned icon = type == mtWarning        ? unsigned{MB_ICONWARNING}
                  : type == mtError        ? MB_ICONERROR
                  : type == mtInformation  ? MB_ICONINFORMATION
                  : type == mtConfirmation ? MB_ICONQUESTION
                                           : 0u;
  auto has = [&](TMsgDlgBtn b) { return (buttons & (1u << b)) != 0; };
  unsigned set = MB_OK;
  if (has(mbAbort) || has(mbIgnore))
    set = MB_ABORTRETRYIGNORE;
  else if (has(mbYes) && has(mbCancel))
    set = MB_YESNOCANCEL;
  else if (has(mbYes) || has(mbNo))
    set = MB_YESNO;
  else if (has(mbRetry))
    set = MB_RETRYCANCEL;
  else if (has(mbCancel))
    set = MB_OKCANCEL;
  AnsiString caption = type == mtCustom ? Application->Title() : captions[type];
  // Message box answers and modal results share their numbers.
  return MessageBox(msg, caption, set | icon);
}

void ShowMessage(const AnsiString& msg) { MessageBox(msg, Application->Title(), MB_OK); }

// ---- file dialogs ----------------------------------------------------------

AnsiString TOpenDialog::WithDefaultExt(const AnsiString& name) const {
  AnsiString ext = DefaultExt;
  while (!ext.empty() && (ext[0] == '*' || ext[0] == '.')) ext.erase(0, 1);
  if (ext.empty() || name.empty()) return name;
  if (!rtl::ExtractFileExt(name).empty()) return name;
  return name + "." + ext;
}

namespace {
// "Описание|*.a;*.b|Все|*.*" -> "Описание (*.a *.b);;Все (*)".
QString QtFilter(const AnsiString& filter) {
  QStringList parts = detail::ToQ(filter).split(QChar('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QChar(';'), QChar(' '));
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    out << parts[i] + QStringLiteral(" (") + patterns + QChar(')');
  }
  return out.join(QStringLiteral(";;"));
}
// "2,93 КБ": the toolkit's Russian locale data has no unit names of its own.
QString RussianFileSize(qint64 bytes) {
  static const char16_t* const units[] = {u"байт", u"КБ", u"МБ", u"ГБ", u"ТБ"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  return QLocale().toString(value, 'f', unit == 0 ? 0 : 2) + QChar(' ') + QString::fromUtf16(units[unit]);
}

// The file list's size and date columns in Russian: the toolkit's model
// writes them in the system locale, English on a machine set up without
// Russian.
class RussianFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files && index.isValid()) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == 1) return files->isDir(source) ? QString() : RussianFileSize(files->size(source));
      if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The file list's icons and types from a name alone. The toolkit's own
// provider opens a file whose name says nothing to read its first bytes:
// in /proc a read of kmsg waits for ever, on a stalled mount any read does,
// and the whole dialog waits with it.
class IconsByName : public QFileIconProvider {
 public:
  IconsByName() { setOptions(DontUseCustomDirectoryIcons); }
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QString::fromUtf16(u"Папка");
    const QMimeType mime = names_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (mime.isDefault()) return QString::fromUtf16(u"Файл");
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QMimeDatabase names_;
};

// How long a look at a name may take before the dialog takes its folder for
// one that does not answer (a network share whose server went away, a
// device that stalls): a folder that answers at all answers well within it.
constexpr std::chrono::milliseconds kNameAnswerLimit(3000);

// Looks at each name (stat) in a thread of its own, so that a file system
// that never answers holds that thread and not the window. A look that
// does not end is left to its thread, which ends when the file system
// answers or the program ends; it owns copies of everything it touches.
class NameLook {
 public:
  explicit NameLook(std::vector<std::string> names) : state_(std::make_shared<State>()) {
    std::thread([state = state_, names = std::move(names)] {
      for (const std::string& name : names) {
        struct stat st;
        ::stat(name.c_str(), &st);
      }
      state->done = true;
    }).detach();
  }
  bool Done() const { return state_->done; }

 private:
  struct State {
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state_;
};

// File lists still ending in threads of their own (FileDialog's end). The
// program's end waits for them, for a while: a list that ends while the
// toolkit's and the library's own objects are being torn down writes into
// freed memory. A list held by a mount that never answers is left to it.
class ListEnds {
 public:
  static ListEnds& Pending() {
    static ListEnds* ends = new ListEnds;  // never destroyed: an end may report after exit began
    return *ends;
  }
  void Started() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waitAtExitRegistered_) {
      waitAtExitRegistered_ = true;
      // Both: the toolkit's application may end before the program does, or
      // never be destroyed at all.
      qAddPostRoutine([] { Pending().WaitForAll(); });
      std::atexit([] { Pending().WaitForAll(); });
    }
    ++pending_;
  }
  void Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    --pending_;
    ended_.notify_all();
  }
  void WaitForAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, std::chrono::seconds(10), [this] { return pending_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int pending_ = 0;
  bool waitAtExitRegistered_ = false;
};

enum class LookResult { kAnswered, kSilent, kCancelled };

// Waits for a look, the window's messages handled meanwhile (it repaints,
// Esc and Отмена close it), up to the limit or until cancelled says so.
LookResult WaitForLook(const NameLook& look, const std::function<bool()>& cancelled) {
  const auto until = std::chrono::steady_clock::now() + kNameAnswerLimit;
  while (!look.Done()) {
    if (cancelled() || Application->Terminated()) return LookResult::kCancelled;
    if (std::chrono::steady_clock::now() >= until) return LookResult::kSilent;
    Application->HandleMessage(20);
  }
  return cancelled() || Application->Terminated() ? LookResult::kCancelled : LookResult::kAnswered;
}

// The names a look at a typed name covers: the name and its folder.
std::vector<std::string> NameAndFolder(const QString& path) {
  const QFileInfo info(path);
  return {path.toStdString(), info.absolutePath().toStdString()};
}

// The folder a typed name lies in: the name itself when it ends with a
// slash, as a folder typed to be entered does.
QString FolderOf(const QString& path) {
  if (path.endsWith(QChar('/'))) return QDir::cleanPath(path);
  return QFileInfo(path).absolutePath();
}

// A save dialog that refuses a name in a folder that does not exist there
// and then, as users know from the desktop's dialogs: the toolkit's own
// accepts it, and the save would fail only after the dialog has gone. Asked
// to, it asks before it replaces a file: the file of the name the dialog
// answers, the default extension added (the toolkit's own question looks
// at the name as typed, without it), in Russian, No the default and Esc's
// answer.
class FileDialog : public QFileDialog {
 public:
  // answered: the name the dialog answers for the name chosen in it.
  FileDialog(const QString& title, std::function<AnsiString(const AnsiString&)> answered, bool askBeforeReplacing)
      : QFileDialog(nullptr, title),
        answered_(std::move(answered)),
        askBeforeReplacing_(askBeforeReplacing),
        icons_(std::make_unique<IconsByName>()) {
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(icons_.get());
    setProxyModel(new RussianFileColumns(this));
    // The list is read anew each time a folder is entered; watching a
    // folder for changes would tie the list to the window's thread (below).
    if (auto* files = findChild<QFileSystemModel*>(QString(), Qt::FindDirectChildrenOnly))
      files->setOption(QFileSystemModel::DontWatchForChanges);
    KeepTypedNamesOffTheWindowsThread();
  }

  // The file list is filled by a thread of the toolkit's that looks at each
  // name of the folder shown, and the list's end waits for that thread: on a
  // folder holding a mount that does not answer, closing the dialog waited
  // as long as the mount. The list (with the icons it borrows) therefore
  // ends in a thread of its own, which the mount may hold instead.
  ~FileDialog() override {
    auto* files = findChild<QFileSystemModel*>(QString(), Qt::FindDirectChildrenOnly);
    if (!files) return;
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(proxyModel())) proxy->setSourceModel(nullptr);
    files->setParent(nullptr);
    auto* end = new QThread;
    ListEnds::Pending().Started();
    files->moveToThread(end);
    QObject::connect(end, &QThread::finished, end, &QObject::deleteLater);
    end->start();
    QMetaObject::invokeMethod(
        files,
        [files, icons = icons_.release()] {
          delete files;
          delete icons;
          ListEnds::Pending().Finished();
          QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
  }

  // Opens in the folder and proposes the name, where they answer: a folder
  // on a share that went away would hold the window before it opens. A
  // name whose folder does not answer is proposed alone, in the folder the
  // dialog opens in.
  void StartIn(const QString& folder, const QString& name) {
    std::vector<std::string> names;
    if (!folder.isEmpty()) names.push_back(folder.toStdString());
    const QString named = name.isEmpty() || QDir::isRelativePath(name) ? QString() : name;
    if (!named.isEmpty()) names = NameAndFolder(named);
    const bool answered = names.empty() || WaitForLook(NameLook(names), [] { return false; }) == LookResult::kAnswered;
    if (answered && !folder.isEmpty()) setDirectory(folder);
    if (name.isEmpty()) return;
    if (answered)
      selectFile(name);
    else if (QLineEdit* box = NameBox())
      box->setText(QFileInfo(name).fileName());
  }

  void accept() override {
    // Enter pressed again while the last name is looked at.
    if (lookingAtAcceptedName_) return;
    if (QLineEdit* box = NameBox(); box && !box->text().isEmpty()) {
      const QString path = TypedPath(box->text());
      lookingAtAcceptedName_ = true;
      const LookResult look = WaitForLook(NameLook(NameAndFolder(path)), [this] { return !isVisible(); });
      lookingAtAcceptedName_ = false;
      if (look == LookResult::kCancelled) return;
      if (look == LookResult::kSilent) {
        MessageBox("Папка \""_cp + detail::PathFromQ(FolderOf(path)) +
                       "\" не отвечает.\nПроверьте, доступна ли она, или выберите другую."_cp,
                   detail::FromQ(windowTitle()), MB_OK | MB_ICONWARNING);
        return;
      }
    }
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && !files.isEmpty()) {
      const QFileInfo file(files.first());
      const QFileInfo folder(file.absolutePath());
      if (!file.isDir() && !folder.isDir()) {
        MessageBox("Папка \""_cp + detail::PathFromQ(folder.absoluteFilePath()) +
                       "\" не существует.\nПроверьте путь или выберите существующую папку."_cp,
                   detail::FromQ(windowTitle()), MB_OK | MB_ICONWARNING);
        return;
      }
      if (askBeforeReplacing_ && !file.isDir()) {
        const AnsiString name = answered_(detail::PathFromQ(files.first()));
        const QFileInfo target(detail::PathToQ(name));
        if (target.exists() && !target.isDir() &&
            ShowMessageBox(rtl::ExtractFileName(name) + " уже существует.\nЗаменить его?"_cp,
                           detail::FromQ(windowTitle()), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
          return;
      }
    }
    QFileDialog::accept();
  }

 protected:
  // Again once shown: the toolkit may have given the name box its
  // completion again as it was set up.
  void showEvent(QShowEvent* e) override {
    KeepTypedNamesOffTheWindowsThread();
    QFileDialog::showEvent(e);
  }

 private:
  QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  // A typed name as the dialog takes it: from its folder, "~" the home.
  QString TypedPath(const QString& text) const {
    QString name = text;
    if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/"))) name = QDir::homePath() + name.mid(1);
    return QDir::isAbsolutePath(name) ? name : directory().absolutePath() + QChar('/') + name;
  }

  // The toolkit looks at each name typed into the name box in the window's
  // own thread, key by key: it completes the name, picks the file of that
  // name in the list, and weighs whether the name may be opened or saved.
  // On a folder that never answers each of those looks held the whole
  // program until the folder answered. The name box's text now reaches
  // those looks only once a look in a thread of its own has come back; the
  // completion list, which looks at every folder on the way as it is typed,
  // is left out.
  void KeepTypedNamesOffTheWindowsThread() {
    QLineEdit* box = NameBox();
    if (!box) return;
    QObject::disconnect(box, &QLineEdit::textChanged, this, nullptr);
    box->setCompleter(nullptr);
    QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { NameTyped(text); });
  }

  QPushButton* OkButton() const {
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons) return nullptr;
    return buttons->button(acceptMode() == AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
  }

  void NameTyped(const QString& text) {
    // Enter takes a name while it is looked at; the toolkit's verdict on it
    // follows once the look comes back.
    if (QPushButton* ok = OkButton(); ok && !text.isEmpty()) ok->setEnabled(true);
    typed_ = text;
    if (!lookingAtTypedName_) LookAtTypedName();
  }

  // One look at a time: names typed while a look waits are looked at once
  // it comes back, the last one only.
  void LookAtTypedName() {
    const QString text = typed_;
    lookingAtTypedName_ = true;
    auto look = std::make_shared<NameLook>(NameAndFolder(TypedPath(text)));
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll, look, text] {
      if (!look->Done()) return;
      poll->deleteLater();
      lookingAtTypedName_ = false;
      if (typed_ != text) return LookAtTypedName();
      QMetaObject::invokeMethod(this, "_q_autoCompleteFileName", Q_ARG(QString, text));
      QMetaObject::invokeMethod(this, "_q_updateOkButton");
    });
    poll->start();
  }

  std::function<AnsiString(const AnsiString&)> answered_;
  bool askBeforeReplacing_;
  bool lookingAtAcceptedName_ = false;
  bool lookingAtTypedName_ = false;
  QString typed_;
  std::unique_ptr<IconsByName> icons_;
};
}  // namespace

bool TOpenDialog::Execute() {
  FileDialogRecord rec;
  rec.Save = IsSave();
  rec.Title = Title;
  rec.Filter = Filter;
  rec.DefaultExt = DefaultExt;
  rec.InitialDir = InitialDir;
  rec.FileName = FileName;
  rec.Options = Options;
  AnsiString chosen;
  bool ok = false;
  if (DialogScript* s = DialogScript::Current()) {
    ok = s->TakeFileDialog(rec, chosen);
  } else if (detail::AnswerForNobody()) {
    TellErrorOutputIfNobodyAnswers(NotOpened(Title));
  } else {
    detail::EnsureQtApp();
    FileDialog dlg(
        detail::ToQ(Title), [this](const AnsiString& name) { return WithDefaultExt(name); },
        rec.Save && (Options & ofOverwritePrompt));
    // The descriptions already name their patterns ("Файлы *.zrn"): the
    // toolkit would add them a second time in brackets.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(rec.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(rec.Save                         ? QFileDialog::AnyFile
                    : (Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                    : (Options & ofFileMustExist)    ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    // The dialog asks itself (above), about the name it answers.
    if (rec.Save) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = QtFilter(Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
      dlg.setNameFilters(filters);
      if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
    }
    dlg.StartIn(InitialDir.empty() ? QString() : detail::PathToQ(InitialDir),
                FileName.empty() ? QString() : detail::PathToQ(FileName));
    ok = Application->ExecDialog(dlg) == QDialog::Accepted && !Application->Terminated() &&
         !dlg.selectedFiles().isEmpty();
    if (ok) {
      chosen = detail::PathFromQ(dlg.selectedFiles().first());
      Files.clear();
      for (const QString& f : dlg.selectedFiles()) Files.push_back(detail::PathFromQ(f));
      FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    }
  }
  if (!ok) return false;
  FileName = WithDefaultExt(chosen);
  if (Files.empty() || !(Options & ofAllowMultiSelect)) Files = {FileName};
  return true;
}

bool TColorDialog::Execute() {
  // A scripted test answers no toolkit dialog it did not ask for, and where
  // nobody can answer the dialog would wait for ever.
  if (DialogScript::Current() || !UserCanAnswer()) return false;
  detail::EnsureQtApp();
  QColorDialog dlg(detail::ToQColor(Color));
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  if (Application->ExecDialog(dlg) != QDialog::Accepted || Application->Terminated()) return false;
  Color = detail::FromQColor(dlg.selectedColor());
  return true;
}

bool TFontDialog::Execute() {
  if (DialogScript::Current() || !UserCanAnswer()) return false;
  detail::EnsureQtApp();
  QFont initial(detail::ToQ(Font.Name()));
  if (Font.Size() > 0) initial.setPointSize(Font.Size());
  initial.setBold(Font.Style().Contains(gfx::fsBold));
  initial.setItalic(Font.Style().Contains(gfx::fsItalic));
  initial.setUnderline(Font.Style().Contains(gfx::fsUnderline));
  initial.setStrikeOut(Font.Style().Contains(gfx::fsStrikeOut));
  // The face's own name of that style ("Regular", "Bold Italic"): the
  // dialog keeps a style by that name when the user picks another face, and
  // would otherwise jump to the face's first style.
  const QString family = initial.family();
  for (const QString& style : QFontDatabase::styles(family))
    if (QFontDatabase::bold(family, style) == initial.bold() &&
        QFontDatabase::italic(family, style) == initial.italic()) {
      initial.setStyleName(style);
      break;
    }
  QFontDialog dlg(initial);
  dlg.setOption(QFontDialog::DontUseNativeDialog);
  if (Application->ExecDialog(dlg) != QDialog::Accepted || Application->Terminated()) return false;
  const QFont chosen = dlg.selectedFont();
  Font.SetName(detail::FromQ(chosen.family()));
  if (chosen.pointSize() > 0) Font.SetSize(chosen.pointSize());
  gfx::TFontStyles style;
  if (chosen.bold()) style.Include(gfx::fsBold);
  if (chosen.italic()) style.Include(gfx::fsItalic);
  if (chosen.underline()) style.Include(gfx::fsUnderline);
  if (chosen.strikeOut()) style.Include(gfx::fsStrikeOut);
  Font.SetStyle(style);
  return true;
}

bool SelectFolder(const AnsiString& title, const AnsiString& initialDir, AnsiString& chosen) {
  FileDialogRecord rec;
  rec.Folder = true;
  rec.Title = title;
  rec.InitialDir = initialDir;
  if (DialogScript* s = DialogScript::Current()) return s->TakeFileDialog(rec, chosen);
  if (detail::AnswerForNobody()) return !TellErrorOutputIfNobodyAnswers(NotOpened(title));
  detail::EnsureQtApp();
  FileDialog dlg(
      detail::ToQ(title), [](const AnsiString& name) { return name; }, false);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  if (!initialDir.empty()) dlg.StartIn(detail::PathToQ(initialDir), QString());
  const bool ok =
      Application->ExecDialog(dlg) == QDialog::Accepted && !Application->Terminated() && !dlg.selectedFiles().isEmpty();
  if (ok) chosen = detail::PathFromQ(dlg.selectedFiles().first());
  return ok;
}

// ---- the test hook ---------------------------------------------------------

DialogScript::DialogScript() : previous_(currentScript) { currentScript = this; }
DialogScript::~DialogScript() { currentScript = previous_; }
DialogScript* DialogScript::Current() { return currentScript; }

int DialogScript::TakeMessageBox(MessageBoxRecord rec) {
  if (!boxAnswers_.empty()) {
    rec.Answer = boxAnswers_.front();
    rec.Scripted = true;
    boxAnswers_.pop_front();
  } else {
    rec.Answer = otherAnswer_ && (rec.Flags & 0xF) != MB_OK ? otherAnswer_ : MessageBoxDefault(rec.Flags);
  }
  boxes_.push_back(rec);
  return rec.Answer;
}

bool DialogScript::TakeFileDialog(FileDialogRecord rec, AnsiString& result) {
  if (!fileAnswers_.empty()) {
    rec.Accepted = fileAnswers_.front().accept;
    rec.Result = fileAnswers_.front().path;
    fileAnswers_.pop_front();
  }
  files_.push_back(rec);
  result = rec.Result;
  return rec.Accepted;
}

bool DialogScript::TakeModal(std::function<void(TForm&)>& script) {
  if (modalScripts_.empty()) return false;
  script = std::move(modalScripts_.front());
  modalScripts_.pop_front();
  return true;
}

}  // namespace gui
