// A test suite that prints through the private print server: the server
// starts once for the suite and is the printers' server while it runs; the
// report's printer list is dropped after it. A test skips, saying why, where
// the server could not start.
#pragma once
#include <gtest/gtest.h>

#include "platform/print/print_destinations.h"
#include "preview/vuzPrinter.h"
#include "tests/platform/print/private_print_server.h"

namespace preview_test {

class PrintServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new PrivatePrintServer;
    if (server_->Available()) print::SetServer(server_->Server());
  }
  static void TearDownTestSuite() {
    preview::vuzResetPrinters();
    print::SetServer("");
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->Available()) GTEST_SKIP() << server_->Reason();
  }
  inline static PrivatePrintServer* server_ = nullptr;
};

}  // namespace preview_test
