#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Input/Reply.h"
#include "Misc/DateTime.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** What to do with a file already at a copy's destination; the values are stored and compared. */
enum class EAlembicConflictAnswer : uint8
{
	Replace = 0,
	Keep = 1,
	ReplaceAll = 2,
	KeepAll = 3,
};

/** The question asked when a cache copy would overwrite a different file: both files' facts and four answers. */
class CORVANEEDITOR_TESTING_API SSubdivAlembicConflictDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SSubdivAlembicConflictDialog)
		: _SourceSize(-1), _DestSize(-1) {}
	SLATE_ARGUMENT(FString, FileName);
	SLATE_ARGUMENT(FString, SourcePath);
	SLATE_ARGUMENT(FString, DestPath);
	SLATE_ARGUMENT(int64, SourceSize);
	SLATE_ARGUMENT(int64, DestSize);
	SLATE_ARGUMENT(FDateTime, SourceTime);
	SLATE_ARGUMENT(FDateTime, DestTime);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The answer given; Keep until a button is pressed. */
	EAlembicConflictAnswer GetAnswer() const { return Answer; }

private:
	FReply OnAnswer(EAlembicConflictAnswer InAnswer);

	FString FileName;
	FString SourcePath;
	FString DestPath;
	int64 SourceSize = -1;
	int64 DestSize = -1;
	FDateTime SourceTime;
	FDateTime DestTime;
	EAlembicConflictAnswer Answer = EAlembicConflictAnswer::Keep;
};

/** False when no person can answer a prompt: unattended, no Slate application, an unattended script or a commandlet. */
CORVANEEDITOR_TESTING_API bool CanPromptUser();

/** "{path}\n{size}, modified {time}"; a negative size shows as "?". */
CORVANEEDITOR_TESTING_API FText FormatFileFacts(const FString& Path, int64 Size, const FDateTime& Time);

/**
 * Asks modally over the main frame what to do with DestPath, which differs from SourcePath. Keep,
 * without showing anything, when no person can be asked; Keep also when the window is closed
 * without an answer. Game thread.
 */
CORVANEEDITOR_TESTING_API EAlembicConflictAnswer ShowAlembicConflictDialog(const FString& FileName, const FString& SourcePath, const FString& DestPath, int64 SourceSize,
	int64 DestSize, const FDateTime& SourceTime, const FDateTime& DestTime);
