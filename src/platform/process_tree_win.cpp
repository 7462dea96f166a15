#include "platform/process_with_limit.h"

#include <QProcess>

#include <qt_windows.h>
#include <tlhelp32.h>

namespace platform {

// cmd.exe runs in a job object, so that the run limit ends what it started as well. It is
// created held and let run only once it is in the job: a child it starts at once is then in
// the job too. The job is not closed with kill-on-close, because "start" must leave its
// program running after cmd.exe has returned.
ProcessTree::ProcessTree(QProcess& process)
    : m_process(process)
    , m_job(::CreateJobObjectW(nullptr, nullptr))
{
    m_process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_SUSPENDED; });
}

ProcessTree::~ProcessTree()
{
    if (m_job)
        ::CloseHandle(m_job);
}

namespace {
// A process created held has its one thread waiting; let it run.
bool resumeThreadsOf(DWORD processId)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool resumed = false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        if (::ResumeThread(thread) != DWORD(-1))
            resumed = true;
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return resumed;
}
} // namespace

void ProcessTree::adoptStarted()
{
    const auto processId = DWORD(m_process.processId());
    // Without the job (none could be made, or the process may not join it) the limit still
    // ends cmd.exe itself.
    const HANDLE process = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
    if (m_job && (!process || !::AssignProcessToJobObject(m_job, process))) {
        ::CloseHandle(m_job);
        m_job = nullptr;
    }
    if (process)
        ::CloseHandle(process);
    if (!resumeThreadsOf(processId))
        m_process.kill(); // a process that cannot run would be waited for forever
}

void ProcessTree::end()
{
    if (m_job)
        ::TerminateJobObject(m_job, 1);
}

QString commandOutputText(const QByteArray& bytes)
{
    // Console programs write into a pipe in the OEM code page, not the ANSI one that
    // QString::fromLocal8Bit assumes; accented adapter names would come out garbled.
    if (bytes.isEmpty())
        return {};
    const UINT codePage = ::GetOEMCP();
    const int size = int(bytes.size());
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.constData(), size, nullptr, 0);
    if (length <= 0)
        return QString::fromLocal8Bit(bytes);
    QString text(length, Qt::Uninitialized);
    ::MultiByteToWideChar(codePage, 0, bytes.constData(), size, reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

} // namespace platform
