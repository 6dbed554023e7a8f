import os
from typing import Any, Dict, List, Optional, Sequence

import numpy as np
import numpy.typing as npt

__version__: str

class AnalysisError(RuntimeError):
    path: Optional[str]
    def __init__(self, message: str, path: Optional[str] = ...) -> None: ...

class AnalysisWarning(UserWarning): ...

class Analysis:
    tempo: float
    tempo_straight: float
    initial_tempo: float
    time_signature_index: int
    time_signature: Optional[str]
    first_downbeat: int
    positions: npt.NDArray[np.int32]
    times: npt.NDArray[np.float64]
    bpm: npt.NDArray[np.float32]
    probability: npt.NDArray[np.float32]
    downbeat: npt.NDArray[np.bool_]
    on_beat: npt.NDArray[np.bool_]
    beat_in_bar: npt.NDArray[np.int32]
    sample_rate: float
    channels: int
    length_samples: int
    engine: str
    engine_version: str
    beat_list: str
    warnings: List[str]
    path: Optional[str]
    format: Optional[str]
    cache: str
    @property
    def duration(self) -> float: ...
    @property
    def tempo_text(self) -> str: ...
    def beats(self) -> npt.NDArray[np.float64]: ...
    def downbeats(self) -> npt.NDArray[np.float64]: ...
    def to_dict(self) -> Dict[str, Any]: ...
    def __len__(self) -> int: ...

class Analyzer:
    def __init__(self, sample_rate: float, channels: int, *, engine: str = ..., beat_list: str = ...,
                 min_bpm: Optional[float] = ..., max_bpm: Optional[float] = ...) -> None: ...
    @property
    def sample_rate(self) -> int: ...
    @property
    def channels(self) -> int: ...
    @property
    def frames(self) -> int: ...
    def push(self, block: npt.ArrayLike) -> None: ...
    def finish(self) -> Analysis: ...

def engines() -> List[str]: ...
def beat_lists() -> List[str]: ...
def engine_version() -> str: ...
def analyze(samples: npt.ArrayLike, sample_rate: float, *, engine: str = ..., beat_list: str = ...,
            min_bpm: Optional[float] = ..., max_bpm: Optional[float] = ...) -> Analysis: ...
def analyze_file(path: "str | os.PathLike[str]", *, engine: str = ..., beat_list: str = ...,
                 min_bpm: Optional[float] = ..., max_bpm: Optional[float] = ...,
                 cache_dir: "Optional[str | os.PathLike[str]]" = ...) -> Analysis: ...
