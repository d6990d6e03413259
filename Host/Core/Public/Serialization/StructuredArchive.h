#pragma once

#include "Serialization/Archive.h"

/**
 * The engine's structured archive, reduced to what binary serialisation needs: a record is a
 * view of the underlying archive, so Serialize(FRecord) can forward to Serialize(FArchive&).
 */
class FStructuredArchive
{
public:
	class FRecord
	{
	public:
		explicit FRecord(FArchive& InAr)
			: Ar(InAr) {}
		FArchive& GetUnderlyingArchive() const { return Ar; }

	private:
		FArchive& Ar;
	};
};

using FStructuredArchiveRecord = FStructuredArchive::FRecord;
