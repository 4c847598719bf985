/*
 * Writes a workbook as a compound document that holds the Workbook record stream and two
 * property-set streams, summary and document summary, filled from the document info.
 */
#include "export/biff/biffFile.h"

#include "export/biff/cbffDocument.h"
#include "export/biff/olepsStream.h"

namespace report {

void BiffWriteWorkbookFile(TBiffWorkbook& workbook, rtl::TStream& output, const TBiffDocumentInfo& info,
                           bool useFileCache) {
  TCbffDocument document;
  // The record stream goes into the file straight from where it is kept.
  TBiffStream stream(useFileCache);
  // Records are flushed first, so the stream's size is known when its directory entry is added.
  workbook.Flush(stream);
  TCbffDir* book = document.Root().Add(u"Workbook");
  // The entry copies from the stream only when the document is flushed, so the stream must live
  // until document.Flush.
  book->SetSource(stream.GetSize(), [&stream](rtl::TStream& out) { stream.SaveToStream(out); });
  // A zero creation time means now, and the same time fills both ids 12 and 13.
  const std::uint64_t created = info.Created ? info.Created : OlepsFileTimeNow();
  {
    TOlepsStream summary;
    TOlepsPropSet* set = summary.Add(kOlepsSummaryInformation);
    set->AddUCS(2, info.Title);
    set->AddUCS(3, info.Subject);
    set->AddUCS(4, info.Author);
    set->AddUCS(5, info.Keywords);
    // The author fills id 8 as well as id 4.
    set->AddUCS(8, info.Author);
    set->AddUCS(9, info.Revision);
    set->AddUCS(18, info.Application);
    set->AddUCS(6, info.Comments);
    set->AddTime(12, created);
    set->AddTime(13, created);
    set->Add(19, 3)->WriteVal(0, 4);
    TCbffDir* dir = document.Root().Add(u"\u0005SummaryInformation");
    summary.Flush(dir->Data);
  }
  {
    TOlepsStream docSummary;
    TOlepsPropSet* set = docSummary.Add(kOlepsDocSummaryInformation);
    set->AddUCS(2, info.Category);
    set->AddUCS(15, info.Company);
    set->AddUCS(14, info.Manager);
    TCbffDir* dir = document.Root().Add(u"\u0005DocumentSummaryInformation");
    docSummary.Flush(dir->Data);
  }
  document.Flush(output);
}

}  // namespace report
