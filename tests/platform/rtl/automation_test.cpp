// The platform's automation: servers by name, and calls by identifier on an
// object that only answers calls by name (arguments back in written order, a
// put's named value last, its errors as result codes).
#include "platform/rtl/automation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace rtl;

// Answers calls by name only, recording them as written; "Boom" raises a
// plain error, "Gone" the server's unknown-name error.
class NamedOnly : public DispatchObject {
 public:
  explicit NamedOnly(std::vector<std::string>* log) : log_(log) {}
  Variant Invoke(std::string_view name, DispatchKind kind, std::span<Variant> args) override {
    std::string line = std::string(name) + " " + std::to_string(static_cast<int>(kind)) + " [";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i].AsString();
    log_->push_back(line + "]");
    if (name == "Boom") throw EConvertError("bad value");
    if (name == "Gone") throw EOleError("no such member", DISP_E_UNKNOWNNAME);
    if (name == "Raise") throw EOleError("refused", DISP_E_EXCEPTION, "Server", "help.chm");
    return Variant(AnsiString(name) + "=" + std::to_string(args.size()));
  }

 private:
  std::vector<std::string>* log_;
};

struct Automation : ::testing::Test {
  void TearDown() override { RegisterAutomationServer("Test.Named", {}); }
  std::vector<std::string> log;
};

TEST_F(Automation, ServersAreFoundByNameWithoutRegardToCase) {
  RegisterAutomationServer("Test.Named", [this] { return Variant::FromDispatch(new NamedOnly(&log)); });
  EXPECT_TRUE(AutomationServerExists("TEST.named"));
  Variant object = CreateOleObject("test.NAMED");
  EXPECT_EQ(object.Type(), varDispatch);
  EXPECT_NE(object.AsDispatch(), nullptr);

  RegisterAutomationServer("Test.Named", {});
  EXPECT_FALSE(AutomationServerExists("Test.Named"));
  try {
    CreateOleObject("Test.Named");
    FAIL();
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), "Недопустимое имя класса: Test.Named"_cp);
    EXPECT_EQ(e.ErrorCode(), CO_E_CLASSSTRING);
  }
  // A factory that makes nothing is an error too, not a nil object.
  RegisterAutomationServer("Test.Named", [] { return Variant(); });
  EXPECT_THROW(CreateOleObject("Test.Named"), EOleError);
}

TEST_F(Automation, CallsByIdentifierReachNamedOnlyObjectsInWrittenOrder) {
  Variant object = Variant::FromDispatch(new NamedOnly(&log));
  IDispatch& d = *object.AsDispatch();
  std::int32_t open = 0, open2 = 0, put = 0;
  ASSERT_EQ(DispatchGetIDOfName(d, "Open", open), S_OK);
  ASSERT_EQ(DispatchGetIDOfName(d, "OPEN", open2), S_OK);
  EXPECT_EQ(open, open2);  // one identifier per name, case aside
  ASSERT_EQ(DispatchGetIDOfName(d, "Value", put), S_OK);
  EXPECT_NE(open, put);

  ExcepInfo info;
  Variant result;
  // Last first on the wire, first first at the object.
  EXPECT_EQ(DispatchInvoke(d, open, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                           {{Variant(3), Variant("b"), Variant(1)}, {}}, &result, info),
            S_OK);
  EXPECT_EQ(result.AsString(), "Open=3");
  // A put's value is its named argument; the indices follow it, last first.
  EXPECT_EQ(DispatchInvoke(d, put, DISPATCH_PROPERTYPUT, {{Variant("v"), Variant(2), Variant(1)}, {DISPID_PROPERTYPUT}},
                           nullptr, info),
            S_OK);
  EXPECT_EQ(DispatchInvoke(d, open, DISPATCH_PROPERTYGET, {}, nullptr, info), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"Open 0 [1,b,3]", "Value 2 [1,2,v]", "Open 1 []"}));
}

TEST_F(Automation, FailuresBecomeResultCodes) {
  Variant object = Variant::FromDispatch(new NamedOnly(&log));
  IDispatch& d = *object.AsDispatch();
  auto id = [&d](const char* name) {
    std::int32_t dispId = 0;
    EXPECT_EQ(DispatchGetIDOfName(d, name, dispId), S_OK);
    return dispId;
  };
  struct Case {
    const char* what;
    std::int32_t dispId;
    unsigned flags;
    DispParams params;
    HResult code;
    const char* description;
  };
  const Case cases[] = {
      {"a plain error", id("Boom"), DISPATCH_METHOD, {}, DISP_E_EXCEPTION, "bad value"},
      {"the server's own code", id("Gone"), DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME, ""},
      {"no such identifier", 0x7FFFFFF0, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, ""},
      {"a put without its value", id("Value"), DISPATCH_PROPERTYPUT, {{Variant(1)}, {}}, DISP_E_PARAMNOTFOUND, ""},
      {"named arguments on a call", id("Open"), DISPATCH_METHOD, {{Variant(1)}, {7}}, DISP_E_NONAMEDARGS, ""},
      {"more names than arguments",
       id("Open"),
       DISPATCH_PROPERTYPUT,
       {{}, {DISPID_PROPERTYPUT}},
       DISP_E_BADPARAMCOUNT,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExcepInfo info;
    EXPECT_EQ(DispatchInvoke(d, c.dispId, c.flags, c.params, nullptr, info), c.code);
    EXPECT_EQ(info.Description, c.description);
  }
  ExcepInfo info;
  EXPECT_EQ(DispatchInvoke(d, id("Raise"), DISPATCH_METHOD, {}, nullptr, info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.Source, "Server");
  EXPECT_EQ(info.Description, "refused");
  EXPECT_EQ(info.HelpFile, "help.chm");
  EXPECT_EQ(OleErrorMessage(DISP_E_UNKNOWNNAME), "Неизвестное имя."_cp);
  EXPECT_EQ(OleErrorMessage(static_cast<HResult>(0x80001234u)), "Неизвестная ошибка 80001234"_cp);
}

}  // namespace
