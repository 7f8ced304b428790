#pragma once

#include <QString>

// The folder of the private CUPS scheduler this test program runs (data/private-cups): the jobs
// of queue Q arrive as jobs/Q/job-N.pdf with job-N.options beside them. Empty while the tests
// are only listed.
QString PrivateCupsFolder();
