// Writing a developed TIFF while its rows are still being developed.
#include <system_error>

#include "engine/develop/LXDevelopPixels.h"
#include "engine/develop/LXDevelopWork.h"
#include "formats/files/LXFile.h"

LXDevelop::RowWriter::RowWriter(LXDevelop& owner) : m_owner(owner) {}

LXDevelop::RowWriter::~RowWriter()
{
    Stop(true);
    // A file not put in place goes with m_target, whose destructor removes it.
}

bool LXDevelop::RowWriter::Begin(const LXimage& out)
{
    Work& w = *m_owner.m_work;
    if (m_began || CropChanges(out, *w.picture.m_header.m_params))
        return false;
    m_began = true;
    m_owner.PrepareDevelopedTarget();
    m_target = std::make_unique<LXReplacementFile>(w.developPath);
    if (!m_target->Ok()) {
        m_rc = LXFE_FILE_CREATE;
        return false;
    }
    const wxString temp = m_target->TempPath();
    LXtiffFile file;
    m_rc = WriteTiffHeader(file, temp, w.picture.m_header, m_owner.m_profileFolder, nullptr);
    if (m_rc == LXFE_OK)
        m_rc = m_stream.Open(temp);
    if (m_rc != LXFE_OK)
        return false;
    m_data = LXDevelopedData(out);
    m_rowBytes = std::size_t(out.m_width) * std::size_t(LXDevelopedPixelBytes(out));
    m_rows = out.m_height;
    try {
        m_thread = std::thread([this] { WriteRows(); });
    } catch (const std::system_error&) {
        // No thread to be had: Complete writes the rows once they are all developed.
    }
    return true;
}

void LXDevelop::RowWriter::Finished(int end)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ready = end;
    }
    m_changed.notify_one();
}

void LXDevelop::RowWriter::WriteRows()
{
    for (;;) {
        int ready;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] { return m_abandon || m_stop || m_ready > m_written; });
            if (m_abandon)
                return;
            ready = m_ready;
        }
        if (ready <= m_written)
            return; // stopped, and every finished row is out
        // A failed write ends the thread; Complete finds the rows missing.
        if (!m_stream.Append(m_data + std::size_t(m_written) * m_rowBytes,
                             std::size_t(ready - m_written) * m_rowBytes))
            return;
        m_written = ready;
    }
}

void LXDevelop::RowWriter::Stop(bool abandon)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_abandon = m_abandon || abandon;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

int LXDevelop::RowWriter::Complete()
{
    Stop(false);
    if (m_rc == LXFE_OK && m_written < m_rows) {
        // Written here when no thread could be started (a failed write refuses them again).
        if (m_stream.Append(m_data + std::size_t(m_written) * m_rowBytes,
                            std::size_t(m_rows - m_written) * m_rowBytes))
            m_written = m_rows;
    }
    const LXFileError closed = m_stream.Close();
    if (m_rc == LXFE_OK)
        m_rc = m_written == m_rows ? closed : LXFE_PICTURE_WRITE;
    return m_owner.PutDevelopedInPlace(*m_target, m_rc);
}
