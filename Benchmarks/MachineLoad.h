#pragma once

#include <fstream>

/**
 * The machine's one-minute load average from /proc/loadavg, or -1 where the system does not give
 * it. Recorded beside every figure: the machine is shared, and times move with its load.
 */
inline double ReadLoadAverage()
{
	std::ifstream File("/proc/loadavg");
	double OneMinute = -1.0;
	if (!(File >> OneMinute))
	{
		return -1.0;
	}
	return OneMinute;
}
