// Storage containers: the hash table, the owning list and the caching list.
#include "export/biff/durEdivazu.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/biff/biffFileBuffer.h"
#include "tests/support/errors.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace report;

void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

TEST(ListHashTable, SharedBucketsKeepFirstValues) {
  TListHashTable table;
  EXPECT_EQ(table.SetValue(1, P(10)), nullptr);
  EXPECT_EQ(table.SetValue(65537, P(20)), nullptr);
  EXPECT_EQ(table.GetValue(1), P(10));
  EXPECT_EQ(table.GetValue(65537), P(20));
  EXPECT_EQ(table.SetValue(1, P(30)), P(10));
  EXPECT_EQ(table.GetValue(1), P(10));
  EXPECT_EQ(table.GetValue(2), nullptr);
  EXPECT_TRUE(table.SelfTest(12345, 20000));
}

// Different objects with one hash code are told apart by comparison.
TEST(ListHashTable, FindOrAddSeparatesCollisions) {
  TListHashTable table;
  int a = 1, b = 2, b2 = 2;
  auto same = [](int* mine) { return [mine](void* other) { return *static_cast<int*>(other) == *mine; }; };
  EXPECT_EQ(table.FindOrAdd(7, &a, same(&a)), nullptr);
  EXPECT_EQ(table.FindOrAdd(7, &b, same(&b)), nullptr);
  EXPECT_EQ(table.FindOrAdd(7, &b2, same(&b2)), &b);
  EXPECT_EQ(table.FindOrAdd(7, &a, same(&a)), &a);
}

// Without memory for its 65,536 buckets the table raises the runtime's
// "Failed to allocate memory" (it let the standard library's bad_alloc
// through). The memory runs out for real: the test program, started afresh
// for this test, limits its own address space to a little more than it uses,
// so the half-megabyte bucket array cannot be mapped, while the message's
// few bytes still come from the heap's free room.
TEST(ListHashTableDeathTest, NoMemoryForTheBucketsRaisesTheRuntimesError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps its own address space; the limit would stop it, not the table";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto limitedRun = [] {
    // Every allocation of 64 KiB or more is mapped on its own, never taken
    // from room the heap kept.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    if (pages == 0) std::_Exit(3);
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{used + 128 * 1024, used + 128 * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
    const std::string error = support::ErrorOf([] { TListHashTable table; });
    std::_Exit(error == "Failed to allocate memory" ? 0 : 1);
  };
  EXPECT_EXIT(limitedRun(), ::testing::ExitedWithCode(0), "");
#endif
}

class Item : public rtl::TObject {
 public:
  explicit Item(int v, int* alive = nullptr) : value(v), alive_(alive) {
    if (alive_) ++*alive_;
  }
  ~Item() override {
    if (alive_) --*alive_;
  }
  int value;

 private:
  int* alive_;
};

TEST(ObjList, ClearingAndDestroyingFreeItems) {
  int alive = 0;
  {
    TObjList<Item> list;
    for (int i = 0; i < 3; ++i) list.Add(std::make_unique<Item>(i, &alive));
    EXPECT_EQ(alive, 3);
    list.Clear();
    EXPECT_EQ(alive, 0);
    list.Add(std::make_unique<Item>(9, &alive));
  }
  EXPECT_EQ(alive, 0);
}

struct CachingList {
  CachingList() : swap(folder.File("swap")), dir(folder.File("dir")), cache(TLcCreateParams{&swap, &dir, 4}) {
    cache.WriteObj = [this](rtl::TStream& s, rtl::TObject& o) {
      ++written;
      const int v = static_cast<Item&>(o).value;
      s.WriteBuffer(&v, 4);
    };
    cache.ReadObj = [](rtl::TStream& s) -> std::unique_ptr<rtl::TObject> {
      int v = 0;
      s.ReadBuffer(&v, 4);
      return std::make_unique<Item>(v);
    };
  }
  int Value(int i) {
    auto* o = static_cast<Item*>(cache.GetObject(i));
    return o ? o->value : -1;
  }
  ScratchFolder folder;
  TBufferedFileStream swap, dir;
  TListCache cache;
  int written = 0;
};

TEST(ListCache, SwapsObjectsOutAndBack) {
  CachingList l;
  for (int i = 0; i < 6; ++i) l.cache.Add(std::make_unique<Item>(100 + i));
  EXPECT_EQ(l.written, 2);  // objects 0 and 1
  EXPECT_EQ(l.cache.GetObjectsCount(), 6);
  EXPECT_EQ(l.Value(0), 100);
  EXPECT_EQ(l.written, 3);  // reading 0 back pushed object 2 out
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l.Value(i), 100 + i);
  l.cache.SetObjectsCount(8);
  EXPECT_EQ(l.Value(7), -1);  // only ever nil
  EXPECT_EQ(l.Value(8), -1);
  l.cache.Exchange(0, 5);
  EXPECT_EQ(l.Value(0), 105);
  EXPECT_EQ(l.Value(5), 100);
  EXPECT_THROW(l.cache.SetObject(-1, nullptr), rtl::Exception);
  l.cache.SetObjectsCount(2);
  EXPECT_EQ(l.cache.GetObjectsCount(), 2);
  EXPECT_EQ(l.Value(1), 101);
}

TEST(ListCache, MessagesAndModes) {
  rtl::TMemoryStream one;
  try {
    TListCache bad(TLcCreateParams{&one, &one, 4});
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Caching stream and objects stream must be different streams");
  }
  TListCache memory;
  EXPECT_FALSE(memory.IsCaching());
  try {
    memory.SetObject(-1, nullptr);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot store an object an a negative index");
  }
  memory.Add(std::make_unique<Item>(1));
  memory.SetObject(3, std::make_unique<Item>(4));
  EXPECT_EQ(memory.GetObjectsCount(), 4);
  EXPECT_EQ(memory.GetObject(2), nullptr);
  EXPECT_EQ(static_cast<Item*>(memory.Last())->value, 4);

  CachingList l;
  l.cache.OverwriteGuard = true;
  for (int i = 0; i < 6; ++i) l.cache.Add(std::make_unique<Item>(i));
  EXPECT_THROW(l.cache.SetObject(0, std::make_unique<Item>(9)), rtl::Exception);
}

// SetObjectsCount(-1) freed a caching list's resident objects unwritten before
// its stream refused the size (over memory streams it emptied the list without
// a word), and in memory raised a library error in English. It is refused in
// Russian before anything changes.
TEST(ListCache, ANegativeCountIsRefusedAndKeepsTheObjects) {
  TListCache memory;
  memory.Add(std::make_unique<Item>(1));
  EXPECT_EQ(support::ErrorOf([&] { memory.SetObjectsCount(-1); }),
            rtl::Utf8ToAnsi("Число элементов не может быть отрицательным (задано: -1)"));
  EXPECT_EQ(memory.GetObjectsCount(), 1);
  CachingList l;
  for (int i = 0; i < 6; ++i) l.cache.Add(std::make_unique<Item>(i));
  EXPECT_THROW(l.cache.SetObjectsCount(-1), rtl::Exception);
  EXPECT_EQ(l.cache.GetObjectsCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l.Value(i), i);
}

// Exchange with an index outside the list: in memory it wrote far past the
// list (a crash at Exchange(0, 100000000)), and caching, Exchange(-1, 1)
// swapped items 0 and 1. Both raise the runtime's list index error now and
// leave every object where it was.
TEST(ListCache, ExchangeOutsideTheListIsRefusedAndChangesNothing) {
  const std::pair<int, int> bad[] = {{0, 100000000}, {-1, 1}, {1, -1}, {0, 6}, {6, 0}, {-2147483647 - 1, 0}};
  TListCache memory;
  for (int i = 0; i < 6; ++i) memory.Add(std::make_unique<Item>(i));
  CachingList l;
  for (int i = 0; i < 6; ++i) l.cache.Add(std::make_unique<Item>(i));
  for (const auto& [i, j] : bad) {
    SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
    EXPECT_THROW(memory.Exchange(i, j), rtl::EListError);
    EXPECT_THROW(l.cache.Exchange(i, j), rtl::EListError);
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<Item*>(memory.GetObject(i))->value, i);
    EXPECT_EQ(l.Value(i), i);
  }
}

// Random keys crowded into a few buckets, against a plain map: the first
// value stored under a key stays, and every key is found.
TEST(ListHashTable, AgreesWithAMapOverCrowdedBuckets) {
  TListHashTable table;
  std::map<std::uint32_t, std::uintptr_t> model;
  std::uint32_t seed = 5;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t key = ((seed >> 8) % 300) << 16 | (seed >> 28);  // 16 buckets
    const std::uintptr_t value = 1 + static_cast<std::uintptr_t>(i);
    const auto found = model.find(key);
    EXPECT_EQ(table.SetValue(key, P(value)), found == model.end() ? nullptr : P(found->second));
    model.emplace(key, value);
  }
  for (const auto& [key, value] : model) EXPECT_EQ(table.GetValue(key), P(value));
  EXPECT_EQ(table.GetValue(0xFFFFFFFFu), nullptr);
}

// The caching list in every mode (memory, caching, caching with objects
// rewritten in place; resident queues of 1 to 5) against a plain vector over
// random additions, replacements, removals by nil, exchanges, growing and
// shrinking: every position answers what was last stored there, whatever was
// swapped out and read back in between.
TEST(ListCache, AgreesWithAVectorOverRandomOperations) {
  std::uint32_t seed = 11;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % n);
  };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const int mode = round % 3;  // 0 memory, 1 caching, 2 caching with fixed sizes
    rtl::TMemoryStream swap, dir;
    std::unique_ptr<TListCache> made = mode == 0
                                           ? std::make_unique<TListCache>()
                                           : std::make_unique<TListCache>(TLcCreateParams{&swap, &dir, 1 + round % 5});
    TListCache& cache = *made;
    cache.FixedSize = mode == 2;
    // Outside the fixed-size mode objects differ in size.
    cache.WriteObj = [mode](rtl::TStream& s, rtl::TObject& o) {
      const int v = static_cast<Item&>(o).value;
      s.WriteBuffer(&v, 4);
      if (mode != 2) s.WriteBuffer("xyz", v % 3);
    };
    cache.ReadObj = [mode](rtl::TStream& s) -> std::unique_ptr<rtl::TObject> {
      int v = 0;
      s.ReadBuffer(&v, 4);
      char extra[3];
      if (mode != 2) s.ReadBuffer(extra, v % 3);
      return std::make_unique<Item>(v);
    };
    std::vector<int> model;  // -1: no object
    auto value = [&cache](int i) {
      auto* o = static_cast<Item*>(cache.GetObject(i));
      return o ? o->value : -1;
    };
    for (int step = 0; step < 400; ++step) {
      const int count = static_cast<int>(model.size());
      const int v = 1000 * round + step;
      switch (next(7)) {
        case 0:
        case 1:
          EXPECT_EQ(cache.Add(std::make_unique<Item>(v)), count);
          model.push_back(v);
          break;
        case 2: {
          const int i = next(static_cast<std::uint32_t>(count + 3));
          const bool nil = next(4) == 0;
          cache.SetObject(i, nil ? nullptr : std::make_unique<Item>(v));
          if (i >= count) model.resize(static_cast<std::size_t>(i) + 1, -1);
          model[static_cast<std::size_t>(i)] = nil ? -1 : v;
          break;
        }
        case 3:
          if (count > 1) {
            const int i = next(static_cast<std::uint32_t>(count)), j = next(static_cast<std::uint32_t>(count));
            cache.Exchange(i, j);
            std::swap(model[static_cast<std::size_t>(i)], model[static_cast<std::size_t>(j)]);
          }
          break;
        case 4: {
          const int n = next(static_cast<std::uint32_t>(count + 4));
          cache.SetObjectsCount(n);
          model.resize(static_cast<std::size_t>(n), -1);
          break;
        }
        default: {
          const int i = next(static_cast<std::uint32_t>(count + 2)) - 1;
          EXPECT_EQ(value(i), i >= 0 && i < count ? model[static_cast<std::size_t>(i)] : -1) << i;
        }
      }
      ASSERT_EQ(cache.GetObjectsCount(), static_cast<int>(model.size()));
    }
    for (int i = 0; i < static_cast<int>(model.size()); ++i)
      EXPECT_EQ(value(i), model[static_cast<std::size_t>(i)]) << i;
  }
}

TEST(ListCache, FilesLiveExactlyAsLongAsTheList) {
  ScratchFolder folder;
  {
    TListCache cache(folder.File("a.swp"), folder.File("a.dir"), 2);
    EXPECT_TRUE(std::filesystem::exists(folder.File("a.swp")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("a.dir")));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("a.swp")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("a.dir")));
}

// A list whose directory file cannot be created (a missing folder, or the swap
// file's own name) fails, and left its swap file behind in the user's folder.
TEST(ListCache, AFailedStartLeavesNoFileBehind) {
  ScratchFolder folder;
  EXPECT_ANY_THROW(TListCache(folder.File("b.swp"), folder.File("missing/b.dir"), 2));
  EXPECT_FALSE(std::filesystem::exists(folder.File("b.swp")));
  EXPECT_ANY_THROW(TListCache(folder.File("c.swp"), folder.File("c.swp"), 2));
  EXPECT_FALSE(std::filesystem::exists(folder.File("c.swp")));
}

TEST(BufferedFileStream, ReadsBackAcrossWindowsAndPatches) {
  ScratchFolder folder;
  TBufferedFileStream s(folder.File("f"));
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 31);
  s.WriteBuffer(data.data(), 100000);
  s.WriteBuffer(data.data() + 100000, 100000);
  s.SetPosition(10);
  s.WriteBuffer("zz", 2);
  data[10] = data[11] = 'z';
  s.SetPosition(150000);
  s.WriteBuffer("q", 1);
  data[150000] = 'q';
  s.SetPosition(0);
  std::string back(200000, '\0');
  EXPECT_EQ(s.Read(back.data(), 300000), 200000);
  EXPECT_EQ(back, data);
  s.Flush();
  EXPECT_EQ(std::filesystem::file_size(folder.File("f")), 200000u);
}

// Small and large reads and writes at random places (some past the end, which
// leaves zeros) against a plain string: large ones bypass the window and must
// neither lose the window's bytes nor leave it stale.
TEST(BufferedFileStream, RandomReadsAndWritesMatchAString) {
  ScratchFolder folder;
  TBufferedFileStream s(folder.File("f"));
  std::string model;
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 600; ++step) {
    const std::uint32_t op = next(10);
    const std::size_t pos = next(static_cast<std::uint32_t>(model.size() + 70000));
    const std::size_t n = op % 2 == 0 ? 1 + next(100) : 60000 + next(150000);
    if (op < 6) {
      std::string data(n, '\0');
      for (auto& c : data) c = static_cast<char>(next(256));
      s.SetPosition(static_cast<std::int64_t>(pos));
      s.WriteBuffer(data.data(), static_cast<std::int64_t>(n));
      if (model.size() < pos + n) model.resize(pos + n, '\0');
      model.replace(pos, n, data);
    } else {
      std::string back(n, '\0');
      s.SetPosition(static_cast<std::int64_t>(pos));
      const std::int64_t got = s.Read(back.data(), static_cast<std::int64_t>(n));
      const std::size_t expected = pos < model.size() ? std::min(n, model.size() - pos) : 0;
      ASSERT_EQ(got, static_cast<std::int64_t>(expected)) << step;
      ASSERT_TRUE(back.substr(0, expected) == model.substr(std::min(pos, model.size()), expected)) << step;
    }
    ASSERT_EQ(s.Size(), static_cast<std::int64_t>(model.size()));
  }
  s.Flush();
  std::ifstream in(folder.File("f"), std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(file == model);
}

}  // namespace
