/*
 * Holds a process-wide unattended flag without synchronisation, read and set through FApp.
 */
#include "Misc/App.h"

namespace
{
	bool bIsUnattended = false;
} // namespace

bool FApp::IsUnattended()
{
	return bIsUnattended;
}

void FApp::SetUnattended(bool bInUnattended)
{
	bIsUnattended = bInUnattended;
}
