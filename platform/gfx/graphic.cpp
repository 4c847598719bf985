/*
 * Gives TGraphic its file and copy operations, built only on the virtual LoadFromStream and
 * SaveToStream pair. Loading reads from an opened file stream, saving hands SaveToStream to
 * SaveFileAtomically, and Assign copies between graphics of the same class through a memory
 * buffer.
 */
#include "platform/gfx/graphic.h"

#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"

namespace gfx {

using namespace rtl::literals;

void TGraphic::LoadFromFile(const rtl::AnsiString& fileName) {
  // fmShareDenyWrite keeps other writers out while the stream is read; the stream exists only for
  // this call.
  rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const rtl::AnsiString& fileName) const {
  // A failed save keeps the old file.
  rtl::SaveFileAtomically(fileName, [this](rtl::TStream& stream) { SaveToStream(stream); });
}

void TGraphic::Assign(const TGraphic& source) {
  if (&source == this) return;
  if (source.ClassName() != ClassName())
    throw rtl::EConvertError("Нельзя присвоить "_cp + source.ClassName() + " объекту "_cp + ClassName());
  // The buffer is rewound to 0 so LoadFromStream reads from its start; Transparent is copied
  // separately after loading.
  rtl::TMemoryStream buffer;
  source.SaveToStream(buffer);
  buffer.SetPosition(0);
  LoadFromStream(buffer);
  SetTransparent(source.Transparent());
}

}  // namespace gfx
