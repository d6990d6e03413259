/*
 * Searches only a record's direct children, in order, and returns the first whose name matches, or
 * null.
 */
#include "FbxRecord.h"

namespace fbxsdk::Private
{
	const FbxRecord* FbxRecord::Find(std::string_view ChildName) const
	{
		for (const FbxRecord& Child : Children)
		{
			if (Child.Name == ChildName)
			{
				return &Child;
			}
		}
		return nullptr;
	}
}
