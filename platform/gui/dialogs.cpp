#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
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
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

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
      : QFileDialog(nullptr, title), answered_(std::move(answered)), askBeforeReplacing_(askBeforeReplacing) {}
  void accept() override {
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

 private:
  std::function<AnsiString(const AnsiString&)> answered_;
  bool askBeforeReplacing_;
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
    IconsByName icons;  // outlives the dialog, which only borrows it
    FileDialog dlg(
        detail::ToQ(Title), [this](const AnsiString& name) { return WithDefaultExt(name); },
        rec.Save && (Options & ofOverwritePrompt));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setIconProvider(&icons);
    // The descriptions already name their patterns ("Файлы *.zrn"): the
    // toolkit would add them a second time in brackets.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setProxyModel(new RussianFileColumns(&dlg));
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
    if (!InitialDir.empty()) dlg.setDirectory(detail::PathToQ(InitialDir));
    if (!FileName.empty()) dlg.selectFile(detail::PathToQ(FileName));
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
  IconsByName icons;  // outlives the dialog, which only borrows it
  QFileDialog dlg(nullptr, detail::ToQ(title));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setIconProvider(&icons);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  dlg.setProxyModel(new RussianFileColumns(&dlg));
  if (!initialDir.empty()) dlg.setDirectory(detail::PathToQ(initialDir));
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
