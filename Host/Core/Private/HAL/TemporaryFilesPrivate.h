#pragma once

namespace UE::FileManager::Private
{
	/** Deletes every file in the table of temporaries in progress. Async-signal-safe: the termination handler calls it. */
	void DeleteTemporariesInProgress();
}
