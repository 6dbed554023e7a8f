import os
from typing import IO, Any, Callable, Dict, Iterable, List, Optional, Union

ANALYSIS_SPEED: float
BATCH_SECONDS: float

def analyze_files(paths: Iterable[Union[str, os.PathLike[str]]], *, client: Any = ..., engine: str = ...,
                  beat_list: str = ..., min_bpm: Optional[float] = ..., max_bpm: Optional[float] = ...,
                  cache_dir: Optional[Union[str, os.PathLike[str]]] = ...,
                  output: Union[None, str, os.PathLike[str], IO[str]] = ..., batch_seconds: float = ...,
                  on_result: Optional[Callable[[int, Dict[str, Any]], None]] = ...) -> List[Dict[str, Any]]: ...
