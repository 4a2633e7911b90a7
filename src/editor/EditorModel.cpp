/*
 * Builds the editor from its parts: the document, playback, focus and export each take references
 * to the shared services, the notice and one another. The export's scene source answers none while
 * no movie is open, so export_ then starts nothing, and the notice's changes are forwarded as
 * noticeChanged.
 */
#include "editor/EditorModel.h"

namespace sablewick {

EditorModel::EditorModel(EditorServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_document(m_services, m_notice, m_playback)
    , m_playback(m_services, m_document, m_notice)
    , m_focus(m_document, m_playback)
    , m_exporter(
          m_services.exportRunner,
          {.scene = [this] { return m_document.movieURL() ? std::optional<Scene>(m_document.scene()) : std::nullopt; },
           .pausePlayback = [this] { m_playback.pausePlayback(); },
           .defaults = m_services.defaults},
          m_notice)
{
    connect(&m_notice, &EditorNotice::changed, this, &EditorModel::noticeChanged);
}

EditorModel::~EditorModel() = default;

}  // namespace sablewick
