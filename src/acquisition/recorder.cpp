/*
 * Gathers bytes in memory and writes them to the end of a file in larger pieces; a failed write
 * closes the file and drops what is still gathered.
 */
#include "acquisition/recorder.h"

bool Recorder::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_errorText = m_file.errorString();
        return false;
    }
    return true;
}

bool Recorder::append(const QByteArray &bytes)
{
    // Without an open file the bytes are dropped and that counts as success, so append() reports a
    // failed write once, not on every later call.
    if (!m_file.isOpen())
        return true;
    m_buffer += bytes;
    return m_buffer.size() < MaxHeld || flush();
}

bool Recorder::flush()
{
    if (!m_file.isOpen())
        return false;
    qsizetype written = 0;
    while (written < m_buffer.size()) {
        const qint64 n = m_file.write(m_buffer.constData() + written, m_buffer.size() - written);
        if (n <= 0) {
            // Taken before close(), which resets the error.
            m_errorText = m_file.errorString();
            m_file.close();
            m_buffer.clear();
            return false;
        }
        written += n;
    }
    m_buffer.clear();
    return true;
}
