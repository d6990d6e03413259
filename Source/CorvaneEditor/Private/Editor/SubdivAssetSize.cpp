/*
 * Measures a cooked USubdivInfo level by level and reports it through the Corvane.DumpAssetSize
 * console command. The handler turns its one argument into an object path, accepting
 * content-browser "/All/..." paths. It then loads the asset, lets Compute fill one size row per
 * level and logs the table FormatTable builds from those rows. Each stored buffer is sized from
 * its array when the array has entries, else from its bulk payload. Resident bytes come separately
 * from SubdivBulk.
 */
#include "Editor/SubdivAssetSize.h"

#include "ContentBrowserDataModule.h"
#include "ContentBrowserDataSubsystem.h"
#include "HAL/IConsoleManager.h"
#include "Modules/ModuleManager.h"
#include "SubdivInfo.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	constexpr double BytesPerMegabyte = 1048576.0;

	/** A released array is measured by its payload, so the report shows what the level costs when loaded. */
	template <typename T>
	int64 ArrayOrBulkBytes(const TArray<T>& Array, const TBulkData<T>& Bulk)
	{
		// An empty array falls through to the bulk payload, and when both are empty the size is 0.
		// Example: 1,000 entries of a 4-byte type give 4,000 bytes.
		if (Array.Num() > 0)
		{
			return static_cast<int64>(Array.Num()) * static_cast<int64>(sizeof(T));
		}
		return Bulk.GetBulkDataSize();
	}

	double ToMegabytes(int64 Bytes)
	{
		return static_cast<double>(Bytes) / BytesPerMegabyte;
	}

	/** The content browser's root folder of every virtual path ("/All/Game/X" is the package path "/Game/X"). */
	const TCHAR* const VirtualRoot = TEXT("/All");

	/**
	 * The package path of a content-browser path, converted as the content browser does; failing that, with its leading
	 * "/All" folder removed, and never a prefix of a longer folder name such as "/Allx".
	 */
	FString ToPackagePath(const FString& Path)
	{
		const int32 RootLen = FCString::Strlen(VirtualRoot);
		// Only "/All" itself or "/All/..." (in any case) is converted; "/Game/X" and "/Allx/Y"
		// come back as given.
		if (!Path.StartsWith(VirtualRoot, ESearchCase::IgnoreCase) || (Path.Len() > RootLen && Path[RootLen] != TCHAR('/')))
		{
			return Path;
		}
		IContentBrowserDataModule* DataModule = FModuleManager::LoadModulePtr<IContentBrowserDataModule>(TEXT("ContentBrowserData"));
		if (UContentBrowserDataSubsystem* Subsystem = DataModule ? DataModule->GetSubsystem() : nullptr)
		{
			FString Internal;
			// The root is rebuilt in its canonical spelling, so "/all/Game/X" is looked up as
			// "/All/Game/X".
			if (Subsystem->TryConvertVirtualPathToInternal(FString(VirtualRoot) + Path.RightChop(RootLen), Internal))
			{
				return Internal;
			}
		}
		// Without the subsystem, or when it cannot convert the path, the root is just dropped:
		// "/All/Game/X" becomes "/Game/X", and "/All" alone becomes empty.
		return Path.RightChop(RootLen);
	}

	/** The object path of Path: a package path of a single asset ("/Game/Path/Name") names the asset of its last folder's name, as the engine's loading takes it. */
	FString ToObjectPath(const FString& Path)
	{
		const FString PackagePath = ToPackagePath(Path);
		const int32 LastSlash = PackagePath.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		// A dot after the last slash means the object name is already given, and a path with no
		// slash cannot be split, so both pass through unchanged.
		if (LastSlash == INDEX_NONE || PackagePath.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromStart, LastSlash) != INDEX_NONE)
		{
			return PackagePath;
		}
		// Example: "/Game/Props/Rock" becomes "/Game/Props/Rock.Rock".
		return PackagePath + TEXT(".") + PackagePath.RightChop(LastSlash + 1);
	}

	// Picks the label from which byte counts are nonzero. "-" marks a level that stores nothing.
	// One of two labels is used when arrays are resident, depending on whether bulk is too. One of
	// two others is used when only bulk is resident or nothing is.
	const TCHAR* StateWord(const FSubdivLevelSize& Row)
	{
		if (Row.GetTotalBytes() == 0)
		{
			return TEXT("-");
		}
		const bool bArrays = Row.ResidentArrayBytes > 0;
		const bool bBulk = Row.ResidentBulkBytes > 0;
		if (bArrays)
		{
			return bBulk ? TEXT("yuklangan (+bulk nusxa)") : TEXT("yuklangan");
		}
		return bBulk ? TEXT("faqat bulk") : TEXT("diskda");
	}

	// Registered when the module's statics are constructed; the console hands the words after the
	// command name to DumpAssetSize as Args.
	FAutoConsoleCommand DumpAssetSizeCommand(TEXT("Corvane.DumpAssetSize"),
		TEXT("Cooked USubdivInfo asetining level-ma-level bayt taqsimotini log qiladi. Ishlatilishi: Corvane.DumpAssetSize /Game/Yo'l/AssetNomi"),
		FConsoleCommandWithArgsDelegate::CreateStatic(&DumpAssetSize));
} // namespace

bool SubdivAssetSize::Compute(const USubdivInfo* Info, TArray<FSubdivLevelSize>& OutRows)
{
	// Cleared first so a null asset leaves no rows from an earlier call.
	OutRows.Empty();
	if (!Info)
	{
		return false;
	}
	OutRows.SetNum(Info->Levels.Num());
	for (int32 LevelIndex = 0; LevelIndex < Info->Levels.Num(); ++LevelIndex)
	{
		const FSubdivLevel& Level = Info->Levels[LevelIndex];
		FSubdivLevelSize& Row = OutRows[LevelIndex];
		Row.Level = LevelIndex;
		Row.StencilCountsBytes = ArrayOrBulkBytes(Level.StencilCounts, Level.CountsBulk);
		Row.StencilOffsetsBytes = ArrayOrBulkBytes(Level.StencilOffsets, Level.OffsetsBulk);
		Row.StencilIndicesBytes = ArrayOrBulkBytes(Level.StencilIndices, Level.IndicesBulk);
		Row.StencilWeightsBytes = ArrayOrBulkBytes(Level.StencilWeights, Level.WeightsBulk);
		Row.RefLimitPositionsBytes = ArrayOrBulkBytes(Level.RefLimitPositions, Level.RefLimitPositionsBulk);
		Row.RenderIndicesBytes = ArrayOrBulkBytes(Level.RenderIndices, Level.RenderIndicesBulk);
		Row.RenderIndicesUnweldedBytes = ArrayOrBulkBytes(Level.RenderIndicesUnwelded, Level.RenderIndicesUnweldedBulk);
		Row.RenderUVsBytes = ArrayOrBulkBytes(Level.RenderUVs, Level.RenderUVsBulk);
		Row.RenderVertToPointBytes = ArrayOrBulkBytes(Level.RenderVertToPoint, Level.RenderVertToPointBulk);
		Row.ResidentArrayBytes = SubdivBulk::ResidentArrayBytes(Level);
		Row.ResidentBulkBytes = SubdivBulk::ResidentBulkBytes(Level);
		// Counts one reference per four bytes of indices, so 4,000 index bytes give 1,000
		// references; FormatTable's growth ratios use this count.
		Row.NumStencilRefs = static_cast<int32>(Row.StencilIndicesBytes / 4);
	}
	return true;
}

FString SubdivAssetSize::FormatTable(const TArray<FSubdivLevelSize>& Rows)
{
	FString Text;
	Text += TEXT("level |    stencil |   refs |   geometry |      jami |    xotira | holat\n");
	Text += TEXT("------+------------+--------+------------+-----------+-----------+-------------------------\n");
	int64 TotalBytes = 0;
	int64 TotalArrayBytes = 0;
	int64 TotalBulkBytes = 0;
	for (const FSubdivLevelSize& Row : Rows)
	{
		// The memory column is resident array plus resident bulk bytes, while the total column is
		// the stored size.
		Text += FString::Printf(TEXT("%5d | %7.2f MB | %6d | %7.2f MB | %6.2f MB | %6.2f MB | %s\n"), Row.Level,
			ToMegabytes(Row.GetStencilBytes()), Row.NumStencilRefs, ToMegabytes(Row.GetGeometryBytes()), ToMegabytes(Row.GetTotalBytes()),
			ToMegabytes(Row.ResidentArrayBytes + Row.ResidentBulkBytes), StateWord(Row));
		TotalBytes += Row.GetTotalBytes();
		TotalArrayBytes += Row.ResidentArrayBytes;
		TotalBulkBytes += Row.ResidentBulkBytes;
	}
	Text += FString::Printf(TEXT("JAMI: %.2f MB | xotirada: %.2f MB (massiv %.2f + bulk %.2f)\n"), ToMegabytes(TotalBytes),
		ToMegabytes(TotalArrayBytes + TotalBulkBytes), ToMegabytes(TotalArrayBytes), ToMegabytes(TotalBulkBytes));
	// Level 1 against the cage level says nothing about refinement growth, so the ratios start at 2.
	for (int32 Level = 2; Level < Rows.Num(); ++Level)
	{
		// A previous level with no references is skipped rather than divided by. Example: 4,200
		// references after 1,000 print "refs L2/L1 = 4.20x".
		if (Rows[Level - 1].NumStencilRefs > 0)
		{
			Text += FString::Printf(TEXT("refs L%d/L%d = %.2fx\n"), Level, Level - 1,
				static_cast<double>(Rows[Level].NumStencilRefs) / static_cast<double>(Rows[Level - 1].NumStencilRefs));
		}
	}
	return Text;
}

void DumpAssetSize(const TArray<FString>& Args)
{
	// Exactly one argument is accepted; a path written with spaces arrives as several words and is
	// rejected as well.
	if (Args.Num() != 1)
	{
		UE_LOG(LogTemp, Warning, TEXT("DumpAssetSize: aynan bitta asset yo'li kerak"));
		return;
	}
	const FString Path = ToObjectPath(Args[0]);
	const USubdivInfo* Info = LoadObject<USubdivInfo>(nullptr, *Path);
	if (!Info)
	{
		UE_LOG(LogTemp, Warning, TEXT("DumpAssetSize: SubdivInfo yuklanmadi: %s"), *Path);
		return;
	}
	TArray<FSubdivLevelSize> Rows;
	SubdivAssetSize::Compute(Info, Rows);
	// The table string is built only when Display messages of LogTemp would actually be written.
	if (!LogTemp.IsSuppressed(ELogVerbosity::Display))
	{
		UE_LOG(LogTemp, Display, TEXT("DumpAssetSize %s (format v%d)\n%s"), *Path, Info->StencilFormatVersion, *SubdivAssetSize::FormatTable(Rows));
	}
}
