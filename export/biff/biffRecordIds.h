// The record identifiers of the workbook stream the writer uses, and the
// type numbers of the drawing records inside its drawing records: every
// record id of export/biff is named here, once, with what the record holds.
#pragma once
#include <cstdint>

namespace report {

namespace biffid {

// Substreams and their structure.
constexpr std::uint16_t kBof = 0x0809;       // BOF: starts a substream (version, type, build)
constexpr std::uint16_t kEof = 0x000A;       // EOF: ends a substream
constexpr std::uint16_t kContinue = 0x003C;  // CONTINUE: the rest of a record longer than 8,224 bytes

// The substream types a BOF record names.
constexpr std::uint16_t kBofGlobals = 0x0005;    // the workbook globals
constexpr std::uint16_t kBofWorksheet = 0x0010;  // a worksheet

// Workbook globals.
constexpr std::uint16_t kFilePass = 0x002F;         // FILEPASS: the encryption's salt and verifier
constexpr std::uint16_t kInterfaceHdr = 0x00E1;     // INTERFACEHDR: the user interface's code page
constexpr std::uint16_t kMms = 0x00C1;              // MMS: menu additions (none)
constexpr std::uint16_t kInterfaceEnd = 0x00E2;     // INTERFACEEND: ends the interface records
constexpr std::uint16_t kWriteAccess = 0x005C;      // WRITEACCESS: the name of who saved the file
constexpr std::uint16_t kCodePage = 0x0042;         // CODEPAGE: the code page of 8-bit strings
constexpr std::uint16_t kDsf = 0x0161;              // DSF: whether a second, older stream follows (no)
constexpr std::uint16_t kTabId = 0x013D;            // TABID: the sheets' ids in tab order
constexpr std::uint16_t kWindowProtect = 0x0019;    // WINDOWPROTECT: whether the windows are locked
constexpr std::uint16_t kProtect = 0x0012;          // PROTECT: whether the workbook is protected
constexpr std::uint16_t kPassword = 0x0013;         // PASSWORD: the hash of the protection password
constexpr std::uint16_t kProt4Rev = 0x01AF;         // PROT4REV: whether the revision log is protected
constexpr std::uint16_t kProt4RevPass = 0x01BC;     // PROT4REVPASS: the hash of its password
constexpr std::uint16_t kWindow1 = 0x003D;          // WINDOW1: the workbook window's place and tabs
constexpr std::uint16_t kBackup = 0x0040;           // BACKUP: whether a backup is kept on saving
constexpr std::uint16_t kHideObj = 0x008D;          // HIDEOBJ: how drawn objects are shown
constexpr std::uint16_t kDateMode = 0x0022;         // DATEMODE: the 1900 or the 1904 date system
constexpr std::uint16_t kPrecision = 0x000E;        // PRECISION: calculate with full precision
constexpr std::uint16_t kRefreshAll = 0x01B7;       // REFRESHALL: refresh external data on opening
constexpr std::uint16_t kBookBool = 0x00DA;         // BOOKBOOL: workbook options
constexpr std::uint16_t kFont = 0x0031;             // FONT: one font of the font table
constexpr std::uint16_t kFormat = 0x041E;           // FORMAT: one number format
constexpr std::uint16_t kXf = 0x00E0;               // XF: one cell or style format
constexpr std::uint16_t kStyle = 0x0293;            // STYLE: a built-in or named cell style
constexpr std::uint16_t kPalette = 0x0092;          // PALETTE: the colours 8 to 63
constexpr std::uint16_t kUsesElfs = 0x0160;         // USESELFS: natural language formulas (off)
constexpr std::uint16_t kBoundSheet = 0x0085;       // BOUNDSHEET: a sheet's name, kind and position
constexpr std::uint16_t kCountry = 0x008C;          // COUNTRY: the interface's and the system's country
constexpr std::uint16_t kMsoDrawingGroup = 0x00EB;  // MSODRAWINGGROUP: the pictures and drawing ids
constexpr std::uint16_t kSst = 0x00FC;              // SST: the shared string table
constexpr std::uint16_t kSupBook = 0x01AE;          // SUPBOOK: the workbook a reference points into
constexpr std::uint16_t kExternSheet = 0x0017;      // EXTERNSHEET: the sheets formulas refer to

// Records of the revision log and of shared workbooks: the writer makes
// none, but their payloads stay unencrypted, as readers need them before
// the password is known.
constexpr std::uint16_t kRrdHead = 0x0138;   // RRDHEAD: the revision log's header
constexpr std::uint16_t kUsrExcl = 0x0194;   // USREXCL: the user who has a shared workbook open
constexpr std::uint16_t kFileLock = 0x0195;  // FILELOCK: a shared workbook's lock
constexpr std::uint16_t kRrdInfo = 0x0196;   // RRDINFO: the revision log's information

// A worksheet.
constexpr std::uint16_t kCalcMode = 0x000D;              // CALCMODE: automatic calculation
constexpr std::uint16_t kCalcCount = 0x000C;             // CALCCOUNT: iterations at most
constexpr std::uint16_t kRefMode = 0x000F;               // REFMODE: A1 or R1C1 references
constexpr std::uint16_t kIteration = 0x0011;             // ITERATION: whether circular references iterate
constexpr std::uint16_t kDelta = 0x0010;                 // DELTA: the change that ends an iteration
constexpr std::uint16_t kSaveRecalc = 0x005F;            // SAVERECALC: recalculate before saving
constexpr std::uint16_t kPrintHeaders = 0x002A;          // PRINTHEADERS: print row and column headings
constexpr std::uint16_t kPrintGridLines = 0x002B;        // PRINTGRIDLINES: print the grid lines
constexpr std::uint16_t kGridSet = 0x0082;               // GRIDSET: the grid lines' print option was set
constexpr std::uint16_t kGuts = 0x0080;                  // GUTS: the outline symbols' room
constexpr std::uint16_t kDefaultRowHeight = 0x0225;      // DEFAULTROWHEIGHT: the height of rows without ROW
constexpr std::uint16_t kWsBool = 0x0081;                // WSBOOL: sheet options
constexpr std::uint16_t kHorizontalPageBreaks = 0x001B;  // HORIZONTALPAGEBREAKS: page breaks between rows
constexpr std::uint16_t kHeader = 0x0014;                // HEADER: the printed page header
constexpr std::uint16_t kFooter = 0x0015;                // FOOTER: the printed page footer
constexpr std::uint16_t kHCenter = 0x0083;               // HCENTER: centre horizontally on the page
constexpr std::uint16_t kVCenter = 0x0084;               // VCENTER: centre vertically on the page
constexpr std::uint16_t kLeftMargin = 0x0026;            // LEFTMARGIN: in inches
constexpr std::uint16_t kRightMargin = 0x0027;           // RIGHTMARGIN: in inches
constexpr std::uint16_t kTopMargin = 0x0028;             // TOPMARGIN: in inches
constexpr std::uint16_t kBottomMargin = 0x0029;          // BOTTOMMARGIN: in inches
constexpr std::uint16_t kSetup = 0x00A1;                 // SETUP: paper, orientation, copies
constexpr std::uint16_t kDefColWidth = 0x0055;           // DEFCOLWIDTH: the width of columns without COLINFO
constexpr std::uint16_t kColInfo = 0x007D;               // COLINFO: the width and format of columns
constexpr std::uint16_t kDimensions = 0x0200;            // DIMENSIONS: the used rows and columns
constexpr std::uint16_t kRow = 0x0208;                   // ROW: a row's columns, height and format
constexpr std::uint16_t kBlank = 0x0201;                 // BLANK: a cell with a format only
constexpr std::uint16_t kLabelSst = 0x00FD;              // LABELSST: a cell with a shared string
constexpr std::uint16_t kNumber = 0x0203;                // NUMBER: a cell with a number
constexpr std::uint16_t kFormula = 0x0006;               // FORMULA: a cell with a formula's tokens
constexpr std::uint16_t kDbCell = 0x00D7;                // DBCELL: where a block of rows' cells start
constexpr std::uint16_t kMsoDrawing = 0x00EC;            // MSODRAWING: a sheet's drawing records
constexpr std::uint16_t kObj = 0x005D;                   // OBJ: the object a shape of the drawing is
constexpr std::uint16_t kWindow2 = 0x023E;               // WINDOW2: the sheet window's options and zoom
constexpr std::uint16_t kMergedCells = 0x00E5;           // MERGEDCELLS: merged ranges

}  // namespace biffid

// The types of the drawing records that MSODRAWINGGROUP and MSODRAWING carry.
namespace escherid {

constexpr std::uint16_t kDrawingGroupContainer = 0xF000;  // the workbook's drawing data and picture store
constexpr std::uint16_t kPictureStoreContainer = 0xF001;  // the pictures, each once
constexpr std::uint16_t kDrawingContainer = 0xF002;       // one sheet's drawing
constexpr std::uint16_t kShapeGroupContainer = 0xF003;    // the shapes of a drawing
constexpr std::uint16_t kShapeContainer = 0xF004;         // one shape with its properties and anchor
constexpr std::uint16_t kDrawingGroupData = 0xF006;       // shape id clusters and counts of the drawings
constexpr std::uint16_t kPictureStoreEntry = 0xF007;      // one picture of the store with its identifier
constexpr std::uint16_t kDrawingData = 0xF008;            // a drawing's shape count and last shape id
constexpr std::uint16_t kShapeGroupBounds = 0xF009;       // the bounds of a shape group
constexpr std::uint16_t kShape = 0xF00A;                  // a shape's kind, id and flags
constexpr std::uint16_t kPropertyTable = 0xF00B;          // a shape's properties (its picture)
constexpr std::uint16_t kClientAnchor = 0xF010;           // where a shape sits among the cells
constexpr std::uint16_t kSplitMenuColours = 0xF11E;       // the colours the drawing tools offer first

}  // namespace escherid

}  // namespace report
