// Workbook encryption: the FILEPASS record, re-keying every 1,024 bytes of the
// stream, what stays readable, and independent readers (a Python decryption,
// xlrd, LibreOffice with and without the password).
#include "export/biff/biffRC4.h"

#include <gtest/gtest.h>

#include "export/biff/biffWorkbook.h"
#include "tests/export/biff/biff_test_util.h"

namespace {

using namespace report;
using bifftest::Records;

// Turns each UTF-16 unit into two bytes, low byte first, which is the form `Prepare` takes a
// password in here. For example, u'p' (0x0070) gives the bytes 70 00, and U+043F gives 3F 04. A
// surrogate pair passes through as two separate units.
std::string Utf16(const WideString& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// `a` and `b` get the same seed string, so their salt and verifier must match. `c` has no seed, so
// its salt must differ from theirs.
TEST(BiffRC4, FilePassRecordAndSalts) {
  TBiffRC4 a(std::string("seed")), b(std::string("seed")), c;
  const std::string pw = Utf16(u"secret");
  a.Prepare(pw.data(), static_cast<int>(pw.size()));
  b.Prepare(pw.data(), static_cast<int>(pw.size()));
  c.Prepare(pw.data(), static_cast<int>(pw.size()));
  TBiffStream stream(false);
  a.Flush(stream);
  const auto recs = Records(bifftest::Bytes(stream));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].id, 0x002F);
  // 54 bytes is 6 leading bytes plus three 16-byte fields: salt, encrypted verifier and verifier
  // hash. The Python decryption below reads these fields at 10, 26 and 42 bytes from the record's
  // start, counting the 4-byte header.
  ASSERT_EQ(recs[0].payload.size(), 54u);
  EXPECT_EQ(bifftest::Hex(recs[0].payload.substr(0, 6)), "01 00 01 00 01 00");
  EXPECT_EQ(a.Salt(), b.Salt());
  EXPECT_EQ(a.Verifier(), b.Verifier());
  EXPECT_NE(a.Salt(), c.Salt());  // the system's random source
  // Preparing again keeps the clear verifier: the result is the same.
  const auto verifier = a.Verifier();
  a.Prepare(pw.data(), static_cast<int>(pw.size()));
  EXPECT_EQ(a.Verifier(), verifier);
}

// `EncryptEx` follows the running stream position and re-keys at each 1,024-byte block. The
// `manual` object does the same work by hand, with `Initialize` taking the block number and
// `Encrypt` producing the key stream from there.
TEST(BiffRC4, KeyChangesAtEveryBlockBoundary) {
  const std::string pw = Utf16(u"pw");
  TBiffRC4 stream(std::string("s")), manual(std::string("s"));
  stream.Prepare(pw.data(), static_cast<int>(pw.size()));
  manual.Prepare(pw.data(), static_cast<int>(pw.size()));
  // 1,000 bytes starting 100 bytes before the boundary of block 3.
  std::string data(1000, 'a'), expected(1000, 'a');
  stream.Initialize(0);
  // Skipping 3 * 1024 - 100 = 2972 bytes puts the position 100 bytes before block 3 starts. The
  // null pointer moves the key stream forward without any data.
  stream.EncryptEx(nullptr, 3 * 1024 - 100);
  stream.EncryptEx(data.data(), 1000);
  // The reference keys block 2 afresh and discards its first 924 bytes. The first 100 data bytes
  // then use the rest of block 2, and block 3 is keyed from its own start for the remaining 900.
  manual.Initialize(2);
  manual.Encrypt(nullptr, 1024 - 100);
  manual.Encrypt(expected.data(), 100);
  manual.Initialize(3);
  manual.Encrypt(expected.data() + 100, 900);
  EXPECT_EQ(data, expected);
  // 2972 + 1000 = 3972 bytes have passed, and 3972 / 1024 is 3 with 900 left over, so the stream
  // is in block 3.
  EXPECT_EQ(stream.CurrentBlock(), 3u);
}

// A stream with FILEPASS, encrypted in place: headers and the clear parts stay.
struct EncryptedStream {
  // Both fields are taken from the same `TBiffStream`: `plain` before `EncryptStream` runs and
  // `encrypted` after, since it encrypts in place.
  std::string plain, encrypted;
  explicit EncryptedStream(const WideString& password) {
    // With a fixed seed the salt, and so every key, is the same on each run.
    TBiffRC4 rc4(std::string("fixed"));
    const std::string pw = Utf16(password);
    rc4.Prepare(pw.data(), static_cast<int>(pw.size()));
    TBiffStream stream(false);
    // BOF comes first and FILEPASS right after it. Both are record kinds the checks below expect
    // to stay unencrypted.
    stream.AddBOF(0x0005);
    rc4.Flush(stream);
    stream.Add(0x00E1).WriteConst(1200, 2);
    // In this record the first 4 bytes (0x12345678) stay unencrypted, while the 2 bytes that
    // follow are encrypted.
    TBiffRecord bound = stream.Add(0x0085);
    bound.WriteConst(0x12345678, 4);
    bound.WriteConst(0x0000, 2);
    // Payloads of 14 + 7i bytes, from 14 to 287, make the record boundaries fall at many different
    // offsets within the 1,024-byte blocks.
    for (int i = 0; i < 40; ++i) {
      TBiffRecord r = stream.Add(0x0203);
      std::string payload(static_cast<std::size_t>(14 + i * 7), static_cast<char>(i));
      r.Write(payload.data(), static_cast<int>(payload.size()));
    }
    // A zero-length payload has nothing to encrypt, so the check below skips it.
    stream.Add(0x0040);  // empty payload
    // A 9,000-byte payload runs across at least eight block boundaries.
    std::string big(9000, 'z');
    stream.Add(0x00EB).Write(big.data(), 9000);
    stream.AddEOF();
    plain = bifftest::Bytes(stream);
    rc4.EncryptStream(stream);
    encrypted = bifftest::Bytes(stream);
  }
};

// Records are compared one to one. Their ids and sizes must match, so encryption never touches a
// header or a length.
TEST(BiffRC4, HeadersAndClearPartsStayReadable) {
  EncryptedStream s(u"pw");
  const auto plain = Records(s.plain), enc = Records(s.encrypted);
  ASSERT_EQ(plain.size(), enc.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].id, enc[i].id);
    EXPECT_EQ(plain[i].payload.size(), enc[i].payload.size());
    switch (plain[i].id) {
      // BOF, FILEPASS and 0x00E1 keep their payloads byte for byte. Every other non-empty payload
      // must change.
      case 0x0809:
      case 0x002F:
      case 0x00E1: EXPECT_EQ(plain[i].payload, enc[i].payload); break;
      case 0x0085:
        EXPECT_EQ(plain[i].payload.substr(0, 4), enc[i].payload.substr(0, 4));
        EXPECT_NE(plain[i].payload.substr(4), enc[i].payload.substr(4));
        break;
      default:
        if (!plain[i].payload.empty()) {
          EXPECT_NE(plain[i].payload, enc[i].payload) << i;
        }
    }
  }
}

// The published scheme written once more, in Python: derive the key, check
// the verifier, decrypt every record by its stream position.
TEST(BiffRC4, PythonDecryptionRestoresTheStream) {
  ScratchFolder folder;
  // A Cyrillic password makes both bytes of each unit count in the key derivation, since none of
  // its units fits in one byte.
  EncryptedStream s(u"\u043F\u0430\u0440\u043E\u043B\u044C");
  bifftest::WriteText(folder.File("plain.bin"), s.plain);
  bifftest::WriteText(folder.File("enc.bin"), s.encrypted);
  // The script takes the first 5 bytes of MD5 of the password, then MD5 of 16 copies of that plus
  // the salt, again cut to 5 bytes. Each block's key is MD5 of that base plus the block number as
  // a 32-bit little-endian value. Byte k is decrypted with block k // 1024 at offset k % 1024; for
  // example, byte 3000 uses block 2 at offset 952. The verifier and its hash are decrypted with
  // block 0's key.
  const std::string script = std::string(bifftest::kPythonRc4) + R"PY(
import sys, hashlib, struct
plain = open(sys.argv[1], "rb").read(); enc = bytearray(open(sys.argv[2], "rb").read())
password = "\u043f\u0430\u0440\u043e\u043b\u044c".encode("utf-16-le")
def records(data):
    pos = 0
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos); yield pos, rid, size; pos += 4 + size
fp = [r for r in records(enc) if r[1] == 0x2F][0]
salt = bytes(enc[fp[0] + 10: fp[0] + 26]); verifier = bytes(enc[fp[0] + 26: fp[0] + 42]); vhash = bytes(enc[fp[0] + 42: fp[0] + 58])
h = hashlib.md5(password).digest()[:5]
base = hashlib.md5((h + salt) * 16).digest()[:5]
def key(block): return hashlib.md5(base + struct.pack("<I", block)).digest()
ks = rc4(key(0)); v = bytes(b ^ next(ks) for b in verifier); vh = bytes(b ^ next(ks) for b in vhash)
ok = hashlib.md5(v).digest() == vh
out = bytearray(enc)
for pos, rid, size in records(enc):
    clear = size if rid in (0x809, 0x2F, 0xE1, 0x138, 0x194, 0x195, 0x196) else (4 if rid == 0x85 else 0)
    for k in range(pos + 4 + clear, pos + 4 + size):
        block, offset = divmod(k, 1024)
        # One key stream per block, started at its first byte.
        stream = rc4(key(block))
        for _ in range(offset): next(stream)
        out[k] = enc[k] ^ next(stream)
print("verifier ok" if ok else "verifier wrong", "stream ok" if bytes(out) == plain else "stream differs")
)PY";
  // Both halves must hold: the key is derived correctly and every encrypted byte comes back.
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("plain.bin") + " " + folder.File("enc.bin")),
            "verifier ok stream ok\n");
}

// Builds one sheet of 200 rows, with "row X" in column A (X cycling A to Z) and r * 1.5 in column
// B. For example, row 2 holds "row C" and row 3 holds 4.5, the values the LibreOffice test reads.
std::unique_ptr<TBiffWorkbook> SecretWorkbook(const WideString& password) {
  auto book = std::make_unique<TBiffWorkbook>();
  auto sheet = std::make_unique<TBiffSheet>(book.get());
  sheet->Name = u"Secret";
  for (int r = 0; r < 200; ++r) {
    auto c = std::make_unique<TBiffTextCell>(book->AddString(u"row " + WideString(1, char16_t(u'A' + r % 26))));
    c->Row = r;
    sheet->AddCell(std::move(c));
    auto n = std::make_unique<TBiffNumberCell>(r * 1.5);
    n->Row = r;
    n->Col = 1;
    sheet->AddCell(std::move(n));
  }
  book->AddSheet(std::move(sheet));
  book->SetPassword(password);
  return book;
}

// xlrd does not decrypt. The test passes only if the exact error text shows that xlrd recognised
// the file as encrypted.
TEST(BiffRC4, XlrdReportsTheWorkbookEncrypted) {
  if (!bifftest::HavePythonModule("xlrd")) GTEST_SKIP() << "xlrd (Debian python3-xlrd) missing";
  ScratchFolder folder;
  auto book = SecretWorkbook(u"secret");
  bifftest::WriteText(folder.File("secret.xls"), bifftest::WorkbookFile(*book, true));
  const std::string script = R"PY(
import sys, xlrd
try:
    xlrd.open_workbook(sys.argv[1]); print("opened")
except xlrd.XLRDError as e:
    print(e)
)PY";
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("secret.xls")), "Workbook is encrypted\n");
}

// Opening with no password or with "wrong" must be refused. With "secret", cell (0,2) reads "row
// C" and cell (1,3) reads 4.5.
TEST(BiffRC4, LibreOfficeOpensItOnlyWithThePassword) {
  if (!bifftest::HaveCalc() || !bifftest::HavePythonModule("uno"))
    GTEST_SKIP() << "LibreOffice Calc or its Python bridge (Debian python3-uno) missing";
  ScratchFolder folder;
  auto book = SecretWorkbook(u"secret");
  bifftest::WriteText(folder.File("secret.xls"), bifftest::WorkbookFile(*book, false));
  const std::string body = R"PY(
    def read(password):
        doc = load(password)
        if doc == "refused": return doc
        sheet = doc.Sheets.getByIndex(0)
        text = "%s %s" % (sheet.getCellByPosition(0, 2).getString(), sheet.getCellByPosition(1, 3).getValue())
        doc.close(True)
        return text
    print(read(None), "|", read("wrong"), "|", read("secret"))
)PY";
  EXPECT_EQ(bifftest::CalcUno(folder, folder.File("secret.xls"), body), "refused | refused | row C 4.5\n");
}

// A whole workbook (shared strings continued over several records, numbers,
// two sheets) locked with a password of 255 Russian letters, decrypted by the
// Python model of the scheme from the file, with its FILEPASS record renamed
// so that xlrd takes the stream as plain: xlrd reads every cell the unlocked
// workbook has.
TEST(BiffRC4, PythonDecryptedWorkbookReadsAsTheUnlockedOne) {
  if (!bifftest::HavePythonModule("xlrd") || !bifftest::HavePythonModule("olefile"))
    GTEST_SKIP() << "xlrd or olefile (Debian python3-xlrd, python3-olefile) missing";
  // 255 units of U+0436 give 510 bytes for the MD5 password hash.
  const WideString password(255, u'\u0436');
  // Both workbooks come from the same builder with the same seed, so they differ only in their
  // password.
  auto build = [](const WideString& pw) {
    auto book = std::make_unique<TBiffWorkbook>();
    for (int s = 0; s < 2; ++s) {
      auto sheet = std::make_unique<TBiffSheet>(book.get());
      sheet->Name = s == 0 ? u"One" : u"Two";
      for (int r = 0; r < 1500; ++r) {
        auto t = std::make_unique<TBiffTextCell>(
            book->AddString(u"\u0441\u0442\u0440\u043E\u043A\u0430 " + rtl::AnsiToWide(std::to_string(r * (s + 1)))));
        t->Row = r;
        sheet->AddCell(std::move(t));
        auto n = std::make_unique<TBiffNumberCell>(r * 0.25 + s);
        n->Row = r;
        n->Col = 1;
        sheet->AddCell(std::move(n));
      }
      book->AddSheet(std::move(sheet));
    }
    book->SetEncryptionSeed(std::string("seed"));
    book->SetPassword(pw);
    return book;
  };
  ScratchFolder folder;
  // The reference workbook, built with an empty password, is one that xlrd reads directly.
  bifftest::WriteText(folder.File("plain.xls"), bifftest::WorkbookFile(*build(u""), true));
  bifftest::WriteText(folder.File("locked.xls"), bifftest::WorkbookFile(*build(password), true));
  // The script builds the key stream for the whole workbook stream, 1,024 bytes per block. It XORs
  // every byte after each record's unencrypted prefix. FILEPASS's id is then overwritten so that
  // xlrd passes over the record and treats the stream as unencrypted.
  const std::string script = std::string(bifftest::kPythonRc4) + R"PY(
import sys, hashlib, struct, olefile, xlrd
data = bytearray(olefile.OleFileIO(sys.argv[2]).openstream("Workbook").read())
records, pos = [], 0
while pos + 4 <= len(data):
    rid, size = struct.unpack_from("<HH", data, pos); records.append((pos, rid, size)); pos += 4 + size
fp = [r for r in records if r[1] == 0x2F][0][0]
salt = bytes(data[fp + 10: fp + 26])
h = hashlib.md5(("\u0436" * 255).encode("utf-16-le")).digest()[:5]
base = hashlib.md5((h + salt) * 16).digest()[:5]
# The key stream of the whole stream, block by block.
stream = bytearray()
for block in range((len(data) + 1023) // 1024):
    ks = rc4(hashlib.md5(base + struct.pack("<I", block)).digest())
    stream += bytes(next(ks) for _ in range(1024))
for pos, rid, size in records:
    clear = size if rid in (0x809, 0x2F, 0xE1, 0x138, 0x194, 0x195, 0x196) else (4 if rid == 0x85 else 0)
    for k in range(pos + 4 + clear, pos + 4 + size): data[k] ^= stream[k]
struct.pack_into("<H", data, fp, 0x0868)  # FILEPASS, renamed: a record xlrd passes over
def dump(book): return [[s.name] + [s.row_values(r) for r in range(s.nrows)] for s in book.sheets()]
plain = dump(xlrd.open_workbook(sys.argv[1]))
print("same" if dump(xlrd.open_workbook(file_contents=bytes(data))) == plain else "differs", len(plain[1]) - 1)
)PY";
  // "same" means both dumps match cell for cell. 1500 is the row count of sheet "Two", which is
  // its dump's length less the name entry.
  EXPECT_EQ(bifftest::RunPython(folder, script, folder.File("plain.xls") + " " + folder.File("locked.xls")),
            "same 1500\n");
}

}  // namespace
