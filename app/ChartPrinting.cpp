/*
 * Sends a chart, already rendered as a PDF, to a printer. ChartPrinterName takes the preview's
 * current printer, or the default one, and returns empty when no physical printer exists.
 * PrintChartDocument maps that name to a queue and submits one job. A failure becomes a message
 * for the caller.
 */
#include "app/ChartPrinting.h"

#include "platform/print/print_destinations.h"
#include "preview/vuzPrinter.h"
#include "report/res/vuzRes.h"

using namespace rtl::literals;

namespace app {

AnsiString ChartPrinterName() {
  preview::TfrxPrinters& printers = preview::vuzPrinters();
  if (!printers.HasPhysicalPrinters()) return {};
  if (preview::TfrxCustomPrinter* current = printers.GetCurrentPrinter()) return current->Name();
  return printers.GetDefaultPrinter();
}

bool PrintChartDocument(const std::string& pdf, AnsiString& error) {
  const AnsiString printer = ChartPrinterName();
  if (printer.empty()) {
    error = report::vuzResources().Get("clNoPrinters");
    return false;
  }
  print::TJob job;
  job.Title = rtl::AnsiToUtf8("Печать графика"_cp);
  std::string why;
  // A job id above zero counts as submitted; otherwise `why` is turned into the message.
  if (print::SubmitJob(preview::vuzQueueOfPrinterName(printer), job, pdf, why) > 0) return true;
  error = preview::vuzPrintMessageText(why);
  return false;
}

}  // namespace app
