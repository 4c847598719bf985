// The printer's own properties dialog over vuzPrinterPropertiesModel: one
// labelled drop-down list per setting the queue offers, OK and Cancel, F1
// for the help; placed where the model lays them out.
#pragma once
#include "preview/vuzPrinter.h"

namespace preview {

// Shows the dialog for a system printer; true when confirmed, with the
// changed settings handed to the printer for the jobs that follow.
bool vuzShowPrinterProperties(TfrxPrinter& printer);

}  // namespace preview
