// Commands of the window whose work lives elsewhere: the field-strength file, the exports and the
// window snapshot. Each is connected to its menu item or button by Form1; the bodies are filled in
// as those features land.
#include "ui/Form1.h"

namespace tarvik {

void Form1::OpenContinuumFile() {
    // "Open Continuum File": file dialog through dialogs().getOpenFileName, merge the samples,
    // set state().currentInputPath, then fieldStrengthPanel()->DrawFieldStrengthChart().
}

void Form1::WriteCsvFile() {
    // "Write CSV File": every record, named after state().currentInputPath.
}

void Form1::WriteTlmFile() {
    // "Write TLM File": the texts of the record view as they stand (telemetryPanel()).
}

void Form1::TakeSnapshot() {
    // "S": a picture of clientArea() into state().imagePath.
}

}  // namespace tarvik
