#pragma once
// The model-parameter check report the transistor families share: a heading and findings
// collected in order, written to a log file in the working directory and copied to standard
// error when there is at least one finding. The boolean shell variable "cv_nomodcheck"
// switches the checks off.

#include <string>
#include <vector>

struct DEVcheckReport {
  std::vector<std::string> lines;  // heading first
  bool fatal = false;
};

// True when the shell variable "cv_nomodcheck" is set: the check then does nothing.
bool DEVcheckDisabled();

// Starts a report with its heading (formatted as printf does).
void DEVcheckStart(DEVcheckReport* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Adds one finding; FATAL marks the report fatal.
void DEVcheckAdd(DEVcheckReport* report, bool fatal, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Writes a report with findings: every line, heading first, to LOGNAME (replaced, opened only
// as a regular file and never through a symbolic link) and to standard error. A log that
// cannot be opened is reported on standard error and the lines still go there. A report
// with its heading alone writes nothing. Returns 1 when a finding was fatal, else 0.
int DEVcheckFinish(const DEVcheckReport& report, const char* logName);
