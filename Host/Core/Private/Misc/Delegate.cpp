/*
 * Gives out new delegate handle ids from a process-wide atomic counter starting at 1, so each
 * generated handle gets a distinct id.
 */
#include "Delegates/Delegate.h"

namespace
{
	std::atomic<uint64> GNextDelegateHandle{1};
}

FDelegateHandle::FDelegateHandle(EGenerateNewHandleType)
	: Id(GNextDelegateHandle.fetch_add(1))
{
}
