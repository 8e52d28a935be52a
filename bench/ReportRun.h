// What every report shares about how it was asked to run and how it ends.
// "--smoke" asks for a short run (a second or two of the report's work, a few
// more where a link must come up first) such as CI makes of every report, so
// that one that no longer measures what it says is noticed. Either way the
// report prints its figures, and it exits 1 when one of its own counts came
// out zero or one of its phases did not finish: a report with nothing to
// report has failed. There is never a bound on a time; a report stays a
// report.
#pragma once

#include <string>
#include <vector>

namespace bench {

class CReportRun {
public:
    // Takes "--smoke" out of the arguments wherever it stands, so that the
    // report's own arguments keep their places.
    CReportRun(std::string name, int& argc, char** argv);

    const std::string& Name() const { return m_name; }
    bool IsSmoke() const { return m_bSmoke; }
    // The full length of a phase, or its short one in a smoke run.
    template <typename T>
    T Length(T full, T smoke) const
    {
        return m_bSmoke ? smoke : full;
    }

    // A count of the report's own that must not be zero.
    void ExpectCounted(const std::string& what, double count);
    // A phase of the report that must have finished.
    void ExpectDone(const std::string& what, bool bDone);

    // 0 when every count was there and every phase finished; otherwise 1,
    // each shortfall said on stderr.
    int ExitStatus() const;

private:
    std::string m_name;
    bool m_bSmoke = false;
    std::vector<std::string> m_shortfalls;
};

}  // namespace bench
