#include "document/first_page_image.h"

#include <fcntl.h>

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <algorithm>
#include <cmath>

#include "base/failure.h"
#include "base/files.h"
#include "base/names.h"
#include "container/content_digests.h"
#include "container/extraction.h"
#include "container/opening_refusal.h"
#include "container/protection.h"
#include "document/region_device.h"
#include "engine/engine_lock.h"
#include "host/qt_process.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "posix/unique_fd.h"

namespace zarqenta::desktop {

namespace {

constexpr int kLargestSize = 4096;

}  // namespace

FirstPageImage RenderFirstPage(const std::string& path, int size) {
  if (size < 1 || size > kLargestSize) return {{}, "a size from 1 to 4096 pixels is needed"};
  DocumentRegion region;
  posix::UniqueFd file;
  posix::SodiumCryptography crypto;
  RegionCheck check;
  try {
    posix::PosixFiles files;
    const DocumentState state = ReadStartSettings(files, path);
    if (state.settingsFailure) throw *state.settingsFailure;
    // Refused as the viewer's start refuses it, in its words, before any page is drawn.
    if (std::optional<std::string> refusal = SettingsRefusal(state.settings, QtProcess().Now())) {
      return {{}, std::move(*refusal)};
    }
    if (IsProtected(state.settings)) return {{}, "its document is behind a password"};
    files.Open(kOwnFile, path, FileMode::Read);
    FileGuard own(files, kOwnFile);
    const std::int64_t length = files.Length(kOwnFile);
    if (std::optional<std::string> refusal = SignatureRefusal(
            files, kOwnFile, crypto, state.settings, state.settingsBlock, length)) {
      return {{}, std::move(*refusal)};
    }
    region = DocumentRegionOf(state.settings, length);
    // With chunk digests, only the chunks the first page is read from are checked, each before
    // any of its bytes reaches the engine. Without them, the whole region is hashed first: the
    // viewer checks that digest as it copies the document, and a document of 2 GiB takes a
    // second or two, which a thumbnail may take.
    if (std::optional<ChunkDigests> chunks = StoredChunkDigests(state.settings, region.size)) {
      check.chunks = std::make_shared<const ChunkDigests>(std::move(*chunks));
      check.crypto = &crypto;
    } else if (StoredDigest(state.settings, setting::kDocumentDigest) &&
               !DigestMatches(files, kOwnFile, crypto, state.settings, setting::kDocumentDigest,
                              region.position, region.size)) {
      throw Failure(err::kInvalidFormat);
    }
    file = files.Duplicate(kOwnFile);
  } catch (const Failure& failure) {
    return {
        {},
        "not a Zarqenta file, or a damaged one (error " + std::to_string(failure.Number()) + ")"};
  }
  const auto damaged = [] {
    return FirstPageImage{{},
                          "not a Zarqenta file, or a damaged one (error " +
                              std::to_string(err::kInvalidFormat) + ")"};
  };
  RegionDevice device(std::move(file), region.position - 1, region.size, std::move(check));
  device.open(QIODevice::ReadOnly);
  // Held from the load to the document's end, which closes it in the engine.
  EngineLock engine(nullptr);
  QPdfDocument document;
  document.load(&device);
  if (document.error() != QPdfDocument::Error::None ||
      document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
    if (device.Damaged()) return damaged();
    return {{}, "its document can't be read"};
  }
  const QSizeF points = document.pagePointSize(0);
  if (!(points.width() > 0) || !(points.height() > 0)) return {{}, "its first page has no size"};
  const double scale = size / std::max(points.width(), points.height());
  const QSize pixels(std::max(1, static_cast<int>(std::lround(points.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(points.height() * scale))));
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  QImage page = document.render(0, pixels, options);
  // A chunk that differs gave the engine none of its bytes, but what it drew without them is no
  // picture of the document either.
  if (device.Damaged()) return damaged();
  if (page.isNull()) return {{}, "its first page can't be drawn"};
  // Pages are drawn on transparency; a thumbnail shows paper.
  QImage paper(page.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
  }
  return {paper, {}};
}

}  // namespace zarqenta::desktop
