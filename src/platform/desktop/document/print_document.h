#pragma once

// Printing the document through the platform's print dialog (Qt Print Support): the pages the
// reader picks, each drawn at the printer's own resolution, fitted to the printable area and
// centred, annotations included. A page is rendered in bands, so that a page at a printer's
// 1200 dots an inch costs a band's memory and not the whole page's.

class QPdfDocument;
class QPrinter;
class QWidget;

namespace zarqenta::desktop {

class EngineWatchdog;

// Asks for the printer and the pages, then prints them; nothing when the reader cancels.
void PrintWithDialog(QPdfDocument& document, QWidget* parent, EngineWatchdog* watchdog);

// Prints pages `first` to `last` (0-based) on the printer, set up already.
void PrintPages(QPdfDocument& document, QPrinter& printer, int first, int last,
                EngineWatchdog* watchdog);

}  // namespace zarqenta::desktop
