// What the user reads when a file cannot be created, opened or written: the
// failures provoked for real (a missing folder, a read-only and a full disk,
// a file size limit, a name too long, a file where a folder should be), and
// every reason in Russian, whatever the machine's locale.
#include "platform/rtl/system_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"
#include "support/errors.h"
#include "support/scoped_mount.h"
#include "support/scratch_folder.h"

namespace {

using namespace rtl::literals;
using rtl::AnsiString;
using support::ErrorOf;

// No Latin letter: the C library's English texts (and its "Unknown error
// 4711") would show through one.
bool HasNoLatinLetter(const std::string& text) {
  for (unsigned char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
  return true;
}

TEST(SystemErrorText, EveryErrnoValueReadsInRussian) {
  for (int error = 0; error < 200; ++error)
    EXPECT_TRUE(HasNoLatinLetter(rtl::SystemErrorText(error))) << error << ": " << rtl::SystemErrorText(error);
}

TEST(SystemErrorText, TheCommonFileErrorsHaveTextsOfTheirOwn) {
  const int common[] = {ENOENT, EACCES, EROFS,  ENOSPC, EDQUOT, ENAMETOOLONG, EEXIST,  EISDIR, ENOTDIR,   EBUSY,
                        EIO,    EMFILE, ENFILE, EXDEV,  ELOOP,  EPERM,        ETXTBSY, EFBIG,  ENOTEMPTY, EINVAL};
  for (int error : common) {
    const AnsiString text = rtl::SystemErrorText(error);
    EXPECT_EQ(text.find("Системная ошибка"_cp), std::string::npos) << error << ": " << text;
    EXPECT_FALSE(text.empty()) << error;
  }
  // A value without a text of its own still tells which it was.
  EXPECT_EQ(rtl::SystemErrorText(4711), "Системная ошибка 4711"_cp);
}

TEST(ExceptionText, TheStandardLibrarysExceptionsReadInRussian) {
  support::ScratchFolder scratch("zarnik-syserr-");
  const std::filesystem::path missing = scratch.Folder() / "missing" / "sub";
  std::string fsText;
  try {
    std::filesystem::create_directory(missing);
  } catch (const std::exception& e) {
    fsText = rtl::ExceptionText(e);
  }
  EXPECT_EQ(fsText, "Ошибка файловой операции: \""_cp + missing.string() + "\". Нет такого файла или папки"_cp);

  struct Case {
    std::exception_ptr thrown;
    AnsiString expected;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())), "Нет места на диске"_cp},
      {std::make_exception_ptr(std::system_error(EACCES, std::system_category(), "open")), "Нет доступа"_cp},
      {std::make_exception_ptr(std::bad_alloc()), "Ошибка выделения памяти"_cp},
      {std::make_exception_ptr(std::out_of_range("vector::_M_range_check")), "Внутренняя ошибка программы"_cp},
      {std::make_exception_ptr(rtl::EConvertError("'x' is not a valid integer value")),
       "'x' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    try {
      std::rethrow_exception(c.thrown);
    } catch (const std::exception& e) {
      EXPECT_EQ(rtl::ExceptionText(e), c.expected) << e.what();
    }
  }
}

// Each failure as the file layer meets it, through both ways of writing a
// file: the stream and the save that replaces a file only when written whole.
class FileErrors : public ::testing::Test {
 protected:
  std::string Dir() const { return scratch_.Folder().string(); }
  // A 256 KiB payload: more than the small disk holds.
  static std::string Payload() { return std::string(256 * 1024, 'x'); }
  static std::string StreamError(const std::string& name) {
    return ErrorOf([&] {
      rtl::TFileStream f(name, rtl::fmCreate);
      const std::string bytes = Payload();
      f.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    });
  }
  static std::string SaveError(const std::string& name) {
    return ErrorOf([&] { rtl::SaveFileAtomically(name, Payload()); });
  }
  support::ScratchFolder scratch_{"zarnik-syserr-"};
};

TEST_F(FileErrors, AMissingFolderAFileInTheWayAndALongName) {
  { std::ofstream(Dir() + "/plain") << "x"; }
  std::filesystem::create_directory(Dir() + "/folder");
  const std::string longName = Dir() + "/" + std::string(300, 'n') + ".pdf";
  struct Case {
    std::string name;
    AnsiString reason;
  };
  const Case cases[] = {
      {Dir() + "/missing/r.pdf", "Нет такой папки"_cp},
      {Dir() + "/plain/r.pdf", "Часть пути не является папкой"_cp},
      {longName, "Слишком длинное имя файла"_cp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamError(c.name), "Не могу создать файл \""_cp + c.name + "\". " + c.reason);
    EXPECT_EQ(SaveError(c.name), "Не могу создать файл \""_cp + c.name + "\". " + c.reason);
  }
  // Opening for reading what is not there, or is a folder.
  const auto open = [](const std::string& name) { return ErrorOf([&] { rtl::TFileStream f(name, rtl::fmOpenRead); }); };
  EXPECT_EQ(open(Dir() + "/none.bin"),
            "Не могу открыть файл \""_cp + Dir() + "/none.bin\". Нет такого файла или папки"_cp);
  EXPECT_EQ(open(Dir() + "/folder"), "Не могу открыть файл \""_cp + Dir() + "/folder\". Это папка, а не файл"_cp);
  // The replacing save onto a folder's name.
  EXPECT_EQ(SaveError(Dir() + "/folder"), "Не могу создать файл \""_cp + Dir() + "/folder\". Это папка, а не файл"_cp);
}

TEST_F(FileErrors, AReadOnlyDisk) {
  const std::string folder = Dir() + "/ro";
  std::filesystem::create_directory(folder);
  const auto mount = support::ScopedMount::ReadOnly(folder);
  if (!mount->Error().empty()) GTEST_SKIP() << mount->Error();
  const std::string name = folder + "/r.pdf";
  const AnsiString expected = "Не могу создать файл \""_cp + name + "\". Диск доступен только для чтения"_cp;
  EXPECT_EQ(StreamError(name), expected);
  EXPECT_EQ(SaveError(name), expected);
}

TEST_F(FileErrors, AFullDiskAndAFileSizeLimit) {
  const std::string folder = Dir() + "/small";
  std::filesystem::create_directory(folder);
  {
    const auto mount = support::ScopedMount::SmallTmpfs(folder, "64k");
    if (!mount->Error().empty()) GTEST_SKIP() << mount->Error();
    const std::string name = folder + "/r.pdf";
    EXPECT_EQ(StreamError(name), "Не могу записать файл \""_cp + name + "\". Нет места на диске"_cp);
    // The save names the file the user chose, not its temporary one.
    EXPECT_EQ(SaveError(name), "Не могу записать файл \""_cp + name + "\". Нет места на диске"_cp);
  }
  const support::ScopedFileSizeLimit limit(4096);
  const std::string name = Dir() + "/big.pdf";
  EXPECT_EQ(StreamError(name), "Не могу записать файл \""_cp + name + "\". Файл слишком большой"_cp);
  EXPECT_EQ(SaveError(name), "Не могу записать файл \""_cp + name + "\". Файл слишком большой"_cp);
}

}  // namespace
