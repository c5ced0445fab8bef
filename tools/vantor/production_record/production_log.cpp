#include "production_record/production_log.h"

#include "board/exit_codes.h"
#include "system/log_file.h"

namespace vantor::cli {

LogProblem CheckProductionLog(const std::string& path, std::chrono::milliseconds wait)
{
    LogFile file;
    if (LogProblem problem = file.Open(path))
        return problem;
    return file.Lock(wait);
}

LogProblem AppendProductionLog(const std::string& path, const std::string& line, std::chrono::milliseconds wait)
{
    LogFile file;
    if (LogProblem problem = file.Open(path)) {
        problem.exitCode = ExitNotRecorded;  // it was fine before the job: now it cannot take the line
        return problem;
    }
    if (LogProblem problem = file.Lock(wait))
        return problem;
    return file.Append(line);
}

}  // namespace vantor::cli
